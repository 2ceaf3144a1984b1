#pragma once

// What every backend's loop dispatcher promises, as one suite that each
// backend runs against its own dispatcher: calls from the loop thread run at
// once, calls from other threads run on the loop thread and bring back their
// result, their error or their exception as an error, posted tasks run a
// turn later in the order they were posted, and a closed dispatcher refuses
// other threads at once while the loop thread is still served.
//
// A backend instantiates it with a driver type:
//   struct Driver {
//       static std::shared_ptr<Dispatcher> make();      // on the loop thread
//       static bool pump_until(std::function<bool()>);  // turns the loop; false at the deadline
//   };
//   INSTANTIATE_TYPED_TEST_SUITE_P(Glib, LoopDispatcherContract, Driver);

#include "base/result.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// In the global namespace, where each backend's file instantiates it.
using tallygrove::Result;
using tallygrove::make_error;


template<typename Driver>
class LoopDispatcherContract : public ::testing::Test {
protected:
    void SetUp() override { dispatcher = Driver::make(); }
    void TearDown() override
    {
        // A call still waiting when a case fails comes back, so its thread ends.
        if (dispatcher)
            dispatcher->close();
    }

    template<typename T>
    Result<T> answer_of(std::future<Result<T>>& answer)
    {
        using namespace std::chrono_literals;
        bool answered = Driver::pump_until([&] { return answer.wait_for(0s) == std::future_status::ready; });
        EXPECT_TRUE(answered) << "the loop did not answer within the deadline";
        if (!answered)
            dispatcher->close();
        return answer.get();
    }

    decltype(Driver::make()) dispatcher;
};

TYPED_TEST_SUITE_P(LoopDispatcherContract);

TYPED_TEST_P(LoopDispatcherContract, ACallFromTheLoopThreadRunsAtOnceOnIt)
{
    auto caller = std::this_thread::get_id();
    auto result
        = this->dispatcher->template call<std::thread::id>([] { return Result<std::thread::id>(std::this_thread::get_id()); });
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value(), caller);
}

TYPED_TEST_P(LoopDispatcherContract, ACallFromAnotherThreadRunsOnTheLoopThreadAndReturnsItsResult)
{
    auto loop = std::this_thread::get_id();
    auto answer = std::async(std::launch::async, [&] {
        EXPECT_FALSE(this->dispatcher->on_loop_thread());
        return this->dispatcher->template call<std::string>([&]() -> Result<std::string> {
            return std::string(std::this_thread::get_id() == loop ? "loop" : "elsewhere");
        });
    });
    auto result = this->answer_of(answer);
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(result.value(), "loop");
}

TYPED_TEST_P(LoopDispatcherContract, AnErrorOfTheTaskReachesTheCaller)
{
    auto answer = std::async(std::launch::async, [&] {
        return this->dispatcher->template call<void>([]() -> Result<void> { return make_error("window is closed"); });
    });
    auto result = this->answer_of(answer);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "window is closed");
}

TYPED_TEST_P(LoopDispatcherContract, ATaskThatThrowsFailsItsCallInsteadOfLeavingTheLoop)
{
    auto answer = std::async(std::launch::async, [&] {
        return this->dispatcher->template call<int>([]() -> Result<int> { throw std::runtime_error("broken"); });
    });
    auto result = this->answer_of(answer);
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().message.find("broken"), std::string::npos) << result.error().message;
}

TYPED_TEST_P(LoopDispatcherContract, PostedTasksRunLaterInTheOrderTheyWerePosted)
{
    std::vector<int> ran;
    ASSERT_TRUE(this->dispatcher->post_task([&] { ran.push_back(1); }));
    ASSERT_TRUE(this->dispatcher->post_task([&] { ran.push_back(2); }));
    // Posted from the loop thread, they wait for the loop's next turn.
    EXPECT_TRUE(ran.empty());
    std::thread other([&] { EXPECT_TRUE(this->dispatcher->post_task([&] { ran.push_back(3); })); });
    other.join();
    ASSERT_TRUE(TypeParam::pump_until([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, (std::vector<int> { 1, 2, 3 }));
}

TYPED_TEST_P(LoopDispatcherContract, AfterCloseOtherThreadsAreRefusedAtOnceAndTheLoopThreadIsStillServed)
{
    this->dispatcher->close();
    std::atomic<bool> ran { false };
    // No loop turns here: a call that waited would hang the case.
    auto result = std::async(std::launch::async, [&] {
        return this->dispatcher->template call<int>([&]() -> Result<int> {
            ran = true;
            return 1;
        });
    }).get();
    ASSERT_FALSE(result.ok());
    // Refused before it was queued, not queued and then failed.
    EXPECT_EQ(result.error().message, "the event loop is no longer running");
    EXPECT_FALSE(this->dispatcher->post_task([&] { ran = true; }));
    EXPECT_FALSE(ran);
    // The loop thread itself is still served, for the exit hook.
    EXPECT_TRUE(this->dispatcher->template call<int>([] { return Result<int>(3); }).ok());
}

REGISTER_TYPED_TEST_SUITE_P(LoopDispatcherContract, ACallFromTheLoopThreadRunsAtOnceOnIt,
    ACallFromAnotherThreadRunsOnTheLoopThreadAndReturnsItsResult, AnErrorOfTheTaskReachesTheCaller,
    ATaskThatThrowsFailsItsCallInsteadOfLeavingTheLoop, PostedTasksRunLaterInTheOrderTheyWerePosted,
    AfterCloseOtherThreadsAreRefusedAtOnceAndTheLoopThreadIsStillServed);
