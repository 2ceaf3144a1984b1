#include "platform/fatal_exit.h"

#include <gtest/gtest.h>

using namespace tallygrove;

// GoogleTest's own simple expressions (where the system has no POSIX ones)
// know \d but no brackets.
#if GTEST_USES_SIMPLE_RE
#    define LINE_NUMBER "\\d+"
#else
#    define LINE_NUMBER "[0-9]+"
#endif

TEST(FatalExit, WritesMessageDetailAndSourcePlaceThenExitsWith101)
{
    EXPECT_EXIT(exit_with_failure("unable to create thread with 8MiB stack", "Resource temporarily unavailable"),
        testing::ExitedWithCode(101),
        "^unable to create thread with 8MiB stack: Resource temporarily unavailable "
        "\\(at tests/unit/platform/fatal_exit_test\\.cpp:" LINE_NUMBER "\\)\n$");
}

TEST(FatalExit, WritesALineAsItStands)
{
    EXPECT_EXIT(exit_with_line("failed to create the generated configuration"), testing::ExitedWithCode(101),
        "^failed to create the generated configuration\n$");
}
