#include "platform/worker_thread.h"

#include <gtest/gtest.h>
#include <thread>

using namespace tallygrove;

namespace {

constexpr std::size_t eight_mib = 8 * 1024 * 1024;

}

TEST(WorkerThread, RunsTheBodyOnAnotherThreadAndWaitsForIt)
{
    auto caller = std::this_thread::get_id();
    std::thread::id worker;
    bool finished = false;
    auto started = run_on_worker_thread({ "test-worker", eight_mib }, [&] {
        worker = std::this_thread::get_id();
        finished = true;
    });
    ASSERT_TRUE(started.ok()) << started.error().message;
    EXPECT_TRUE(finished);
    EXPECT_NE(worker, caller);
}
