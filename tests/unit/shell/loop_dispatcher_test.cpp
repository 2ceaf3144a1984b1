// Calls carried from other threads to the event-loop thread, and what they
// get once the loop has ended.

#include "shell/gtk/loop_dispatcher.h"

#include <atomic>
#include <chrono>
#include <future>
#include <glib.h>
#include <gtest/gtest.h>
#include <thread>

using namespace tallygrove;
using namespace tallygrove::shell;

namespace {

// Runs the default main context on the test's thread until `done` is set.
void spin_until(std::atomic<bool> const& done)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < deadline)
        g_main_context_iteration(nullptr, FALSE);
}

}

TEST(LoopDispatcher, RunsCallsFromTheLoopThreadDirectly)
{
    LoopDispatcher dispatcher;
    auto result = dispatcher.call<int>([] { return Result<int>(7); });
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value(), 7);
}

TEST(LoopDispatcher, CarriesCallsFromOtherThreadsToTheLoopThread)
{
    LoopDispatcher dispatcher;
    auto loop_thread = std::this_thread::get_id();
    std::atomic<bool> done { false };
    std::thread::id ran_on;
    Result<int> outcome = make_error("not run");
    std::thread caller([&] {
        outcome = dispatcher.call<int>([&] {
            ran_on = std::this_thread::get_id();
            return Result<int>(42);
        });
        done = true;
    });
    spin_until(done);
    caller.join();
    ASSERT_TRUE(outcome.ok()) << outcome.error().message;
    EXPECT_EQ(outcome.value(), 42);
    EXPECT_EQ(ran_on, loop_thread);
}

TEST(LoopDispatcher, PassesErrorsThrough)
{
    LoopDispatcher dispatcher;
    std::atomic<bool> done { false };
    Result<void> outcome;
    std::thread caller([&] {
        outcome = dispatcher.call<void>([] { return Result<void>(make_error("window is closed")); });
        done = true;
    });
    spin_until(done);
    caller.join();
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().message, "window is closed");
}

TEST(LoopDispatcher, FailsAtOnceAfterTheLoopHasEnded)
{
    LoopDispatcher dispatcher;
    dispatcher.close();
    bool ran = false;
    // No loop iterates here: a call that waited would hang the test.
    auto outcome = std::async(std::launch::async, [&] {
        return dispatcher.call<int>([&] {
            ran = true;
            return Result<int>(1);
        });
    }).get();
    EXPECT_FALSE(outcome.ok());
    EXPECT_FALSE(ran);
    // The loop thread itself is still served, for the exit notification.
    EXPECT_TRUE(dispatcher.call<int>([] { return Result<int>(3); }).ok());
}

TEST(LoopDispatcher, FailsCallsStillWaitingWhenTheLoopEnds)
{
    std::atomic<bool> ran { false };
    {
        LoopDispatcher dispatcher;
        std::promise<void> posted;
        auto waiting = std::async(std::launch::async, [&] {
            posted.set_value();
            return dispatcher.call<int>([&] {
                ran = true;
                return Result<int>(1);
            });
        });
        posted.get_future().wait();
        // Give the call time to be queued; whether or not it was, it must not
        // run after close and must come back with an error.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        dispatcher.close();
        EXPECT_FALSE(waiting.get().ok());
    }
    // The queued source outlives the dispatcher; dispatching it later must
    // neither run the call nor touch the dispatcher that is gone.
    for (int turn = 0; turn < 10; ++turn)
        g_main_context_iteration(nullptr, FALSE);
    EXPECT_FALSE(ran);
}
