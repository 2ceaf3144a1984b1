// The worker on Linux: its name within the kernel's limit, and a stack that
// cannot be had.

#include "platform/worker_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

using namespace tallygrove;

namespace {

constexpr std::size_t eight_mib = 8 * 1024 * 1024;

std::string current_thread_name()
{
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

}

TEST(WorkerThread, NamesTheThreadWithinTheKernelsLimit)
{
    std::string short_name, long_name;
    ASSERT_TRUE(run_on_worker_thread({ "config-builder", eight_mib }, [&] { short_name = current_thread_name(); }).ok());
    ASSERT_TRUE(run_on_worker_thread({ "a-name-longer-than-fifteen", eight_mib },
        [&] { long_name = current_thread_name(); }).ok());
    EXPECT_EQ(short_name, "config-builder");
    EXPECT_EQ(long_name, "a-name-longer-t");
}

TEST(WorkerThread, ReportsAThreadThatCannotStartWithoutRunningTheBody)
{
    bool ran = false;
    // No machine reserves an address range this large for a stack.
    auto started = run_on_worker_thread({ "too-big", std::size_t(1) << 46 }, [&] { ran = true; });
    ASSERT_FALSE(started.ok());
    EXPECT_FALSE(ran);
    EXPECT_NE(started.error().message.find("os error"), std::string::npos) << started.error().message;
}
