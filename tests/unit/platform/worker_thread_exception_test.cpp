// A worker body that throws must not take the process down through
// pthreads: it is reported, and the caller finds the body simply ended.

#include "platform/worker_thread.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace tallygrove;

TEST(WorkerThread, BodyThatThrowsIsReportedAndEndsWithoutItsResult)
{
    bool reached_the_end = false;
    testing::internal::CaptureStderr();
    auto started = run_on_worker_thread({ "throwing-worker", 1024 * 1024 }, [&] {
        throw std::runtime_error("configuration exploded");
        reached_the_end = true;
    });
    auto reported = testing::internal::GetCapturedStderr();
    // The thread ran; what it failed to produce is the caller's to notice.
    EXPECT_TRUE(started.ok());
    EXPECT_FALSE(reached_the_end);
    EXPECT_NE(reported.find("worker thread \"throwing-worker\" failed: exception: configuration exploded (at "),
        std::string::npos)
        << reported;
}
