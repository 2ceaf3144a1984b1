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

constexpr auto deadline_after = std::chrono::seconds(10);

// Runs the default main context on the test's thread until `done` is set.
// At the deadline the test fails, and the dispatcher is closed so that a
// caller still waiting comes back and its thread can be joined.
void spin_until(std::atomic<bool> const& done, LoopDispatcher& dispatcher)
{
    auto deadline = std::chrono::steady_clock::now() + deadline_after;
    while (!done) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "the loop did not get the call within the deadline";
            dispatcher.close();
            return;
        }
        g_main_context_iteration(nullptr, FALSE);
    }
}

// Waits, without dispatching anything, until the default main context holds
// a source ready to run: a call from another thread is then really queued.
[[nodiscard]] bool wait_until_queued()
{
    auto deadline = std::chrono::steady_clock::now() + deadline_after;
    while (!g_main_context_pending(nullptr)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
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
    spin_until(done, dispatcher);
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
    spin_until(done, dispatcher);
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
    ASSERT_FALSE(outcome.ok());
    // Refused before it was queued, not queued and then failed.
    EXPECT_EQ(outcome.error().message, "the event loop is no longer running");
    EXPECT_FALSE(ran);
    // The loop thread itself is still served, for the exit notification.
    EXPECT_TRUE(dispatcher.call<int>([] { return Result<int>(3); }).ok());
}

TEST(LoopDispatcher, FailsCallsStillWaitingWhenTheLoopEnds)
{
    // Nothing else may be queued, or the wait below could see that instead.
    ASSERT_FALSE(g_main_context_pending(nullptr));
    std::atomic<bool> ran { false };
    {
        LoopDispatcher dispatcher;
        auto waiting = std::async(std::launch::async, [&] {
            return dispatcher.call<int>([&] {
                ran = true;
                return Result<int>(1);
            });
        });
        bool const queued = wait_until_queued();
        // Closing releases the caller whether or not the call was queued.
        dispatcher.close();
        ASSERT_TRUE(queued) << "the call was never queued";
        auto outcome = waiting.get();
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error().message, "the event loop has ended");
    }
    // The queued source outlives the dispatcher; dispatching it later must
    // neither run the call nor touch the dispatcher that is gone.
    ASSERT_TRUE(g_main_context_pending(nullptr));
    g_main_context_iteration(nullptr, FALSE);
    EXPECT_FALSE(g_main_context_pending(nullptr)) << "the stale call's source is still queued";
    EXPECT_FALSE(ran);
}
