// Calls carried from other threads to the event-loop thread, and what they
// get once the loop has ended.

#include "shell/gtk/loop_dispatcher.h"

#include "loop_dispatcher_contract.h"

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

// GLib's default main context, turned on the test's thread as the shell's
// loop turns it.
struct GlibLoop {
    static std::shared_ptr<LoopDispatcher> make() { return std::make_shared<LoopDispatcher>(); }
    static bool pump_until(std::function<bool()> const& done)
    {
        auto deadline = std::chrono::steady_clock::now() + deadline_after;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            g_main_context_iteration(nullptr, FALSE);
        }
        return true;
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Glib, LoopDispatcherContract, GlibLoop);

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
