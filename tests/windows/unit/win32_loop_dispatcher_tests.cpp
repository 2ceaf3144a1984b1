#include "shell/win32/win32_loop_dispatcher.h"

#include "loop_dispatcher_contract.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace tallygrove::shell {
namespace {

using namespace std::chrono_literals;

// Runs the calling thread's messages until `done` holds or a deadline passes,
// as the shell's loop would.
bool pump_until(std::function<bool()> const& done)
{
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

// The message loop of the test's thread, turned as the shell's loop turns it.
struct MessageLoop {
    static std::shared_ptr<LoopDispatcher> make()
    {
        auto created = LoopDispatcher::create();
        EXPECT_TRUE(created.ok()) << created.error().message;
        return created.ok() ? std::move(created).value() : nullptr;
    }
    static bool pump_until(std::function<bool()> const& done) { return shell::pump_until(done); }
};

}
}

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, LoopDispatcherContract, tallygrove::shell::MessageLoop);

namespace tallygrove::shell {
namespace {

class LoopDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto created = LoopDispatcher::create();
        ASSERT_TRUE(created.ok()) << created.error().message;
        dispatcher = std::move(created).value();
    }
    void TearDown() override
    {
        if (dispatcher)
            dispatcher->close();
    }
    std::shared_ptr<LoopDispatcher> dispatcher;
};

TEST_F(LoopDispatcherTest, CloseFailsTheCallsStillWaitingAndDropsTheirTasks)
{
    std::atomic<bool> ran { false };
    std::atomic<bool> posted_ran { false };
    auto answer = std::async(std::launch::async, [&] {
        return dispatcher->call<void>([&]() -> Result<void> {
            ran = true;
            return {};
        });
    });
    // The call has been queued once its wake-up message waits in this
    // thread's queue; the loop never turns, so it stays queued.
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (HIWORD(GetQueueStatus(QS_POSTMESSAGE)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(dispatcher->post_task([&] { posted_ran = true; }));
    dispatcher->close();
    auto result = answer.get();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "the event loop has ended");
    // The wake-up message is still queued; nothing runs late from it.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(posted_ran);
}
}
}

namespace tallygrove::shell {
namespace {

// The failure pages' retries and countdown run on these timers: each runs
// once, on the loop thread, unless stopped first; one may start the next.
TEST_F(LoopDispatcherTest, TimersRunOnceOnTheLoopUnlessStoppedAndMayStartTheNext)
{
    auto loop_thread = std::this_thread::get_id();
    int first = 0;
    int stopped = 0;
    int chained = 0;
    bool on_loop_thread = true;
    auto one = dispatcher->start_timer(10ms, [&] {
        ++first;
        on_loop_thread = on_loop_thread && std::this_thread::get_id() == loop_thread;
        EXPECT_NE(dispatcher->start_timer(10ms, [&] { ++chained; }), 0U);
    });
    auto two = dispatcher->start_timer(10ms, [&] { ++stopped; });
    ASSERT_NE(one, 0U);
    ASSERT_NE(two, 0U);
    EXPECT_NE(one, two);
    dispatcher->stop_timer(two);
    // A later timer that has run shows that the earlier ones had their turn.
    bool later = false;
    ASSERT_NE(dispatcher->start_timer(100ms, [&] { later = true; }), 0U);
    ASSERT_TRUE(pump_until([&] { return later && chained > 0; }));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(chained, 1);
    EXPECT_EQ(stopped, 0);
    EXPECT_TRUE(on_loop_thread);
    // Stopping one that has run already is nothing.
    dispatcher->stop_timer(one);
}

TEST_F(LoopDispatcherTest, CloseDropsTheTimersThatHaveNotRun)
{
    bool ran = false;
    ASSERT_NE(dispatcher->start_timer(10ms, [&] { ran = true; }), 0U);
    dispatcher->close();
    EXPECT_EQ(dispatcher->start_timer(10ms, [&] { ran = true; }), 0U);
    std::this_thread::sleep_for(50ms);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
    EXPECT_FALSE(ran);
}

}
}
