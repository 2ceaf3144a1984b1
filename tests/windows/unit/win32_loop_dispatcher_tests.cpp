#include "shell/win32/win32_loop_dispatcher.h"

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

TEST_F(LoopDispatcherTest, ACallFromTheLoopThreadRunsAtOnceOnIt)
{
    auto caller = std::this_thread::get_id();
    auto result = dispatcher->call<std::thread::id>([] { return Result<std::thread::id>(std::this_thread::get_id()); });
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value(), caller);
}

TEST_F(LoopDispatcherTest, ACallFromAnotherThreadRunsOnTheLoopThreadAndReturnsItsResult)
{
    auto loop = std::this_thread::get_id();
    auto answer = std::async(std::launch::async, [&] {
        EXPECT_FALSE(dispatcher->on_loop_thread());
        return dispatcher->call<std::string>([&]() -> Result<std::string> {
            return std::string(std::this_thread::get_id() == loop ? "loop" : "elsewhere");
        });
    });
    ASSERT_TRUE(pump_until([&] { return answer.wait_for(0s) == std::future_status::ready; }));
    auto result = answer.get();
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(result.value(), "loop");
}

TEST_F(LoopDispatcherTest, AnErrorOfTheTaskReachesTheCaller)
{
    auto answer = std::async(std::launch::async, [&] {
        return dispatcher->call<void>([]() -> Result<void> { return make_error("refused by the window"); });
    });
    ASSERT_TRUE(pump_until([&] { return answer.wait_for(0s) == std::future_status::ready; }));
    auto result = answer.get();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "refused by the window");
}

TEST_F(LoopDispatcherTest, ATaskThatThrowsFailsItsCallInsteadOfLeavingTheLoop)
{
    auto answer = std::async(std::launch::async, [&] {
        return dispatcher->call<int>([]() -> Result<int> { throw std::runtime_error("broken"); });
    });
    ASSERT_TRUE(pump_until([&] { return answer.wait_for(0s) == std::future_status::ready; }));
    auto result = answer.get();
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().message.find("broken"), std::string::npos) << result.error().message;
}

TEST_F(LoopDispatcherTest, PostedTasksRunLaterInTheOrderTheyWerePosted)
{
    std::vector<int> ran;
    ASSERT_TRUE(dispatcher->post_task([&] { ran.push_back(1); }));
    ASSERT_TRUE(dispatcher->post_task([&] { ran.push_back(2); }));
    // Posted from the loop thread, they wait for the loop's next turn.
    EXPECT_TRUE(ran.empty());
    std::thread other([&] { EXPECT_TRUE(dispatcher->post_task([&] { ran.push_back(3); })); });
    other.join();
    ASSERT_TRUE(pump_until([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, (std::vector<int> { 1, 2, 3 }));
}

TEST_F(LoopDispatcherTest, AfterCloseOtherThreadsAreRefusedAtOnce)
{
    dispatcher->close();
    std::atomic<bool> ran { false };
    auto result = std::async(std::launch::async, [&] {
        return dispatcher->call<void>([&]() -> Result<void> {
            ran = true;
            return {};
        });
    }).get();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "the event loop is no longer running");
    EXPECT_FALSE(dispatcher->post_task([&] { ran = true; }));
    EXPECT_FALSE(ran);
}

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
