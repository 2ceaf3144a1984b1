#include "navigation/retry_schedule.h"

#include <gtest/gtest.h>
#include <vector>

using namespace tallygrove::shell;
using std::chrono::seconds;

namespace {

std::vector<RetrySchedule::Delay> delays(RetrySchedule& schedule, int count)
{
    std::vector<RetrySchedule::Delay> taken;
    for (int i = 0; i < count; ++i)
        taken.push_back(schedule.next_delay());
    return taken;
}

}

TEST(RetrySchedule, StartsAtOneSecondAndDoublesUpToTheCap)
{
    RetrySchedule schedule;
    std::vector<RetrySchedule::Delay> expected { seconds(1), seconds(2), seconds(4), seconds(8), seconds(16),
        seconds(30), seconds(30), seconds(30) };
    EXPECT_EQ(delays(schedule, 8), expected);
}

TEST(RetrySchedule, NeverFallsBelowOneSecondNorAboveTheCapHoweverLong)
{
    RetrySchedule schedule;
    for (auto delay : delays(schedule, 1000)) {
        EXPECT_GE(delay, seconds(1));
        EXPECT_LE(delay, seconds(30));
    }
    EXPECT_EQ(schedule.next_delay(), RetrySchedule::longest_delay);
}

TEST(RetrySchedule, ResetStartsAgainFromTheFirstDelay)
{
    RetrySchedule schedule;
    (void)delays(schedule, 6);
    schedule.reset();
    std::vector<RetrySchedule::Delay> expected { seconds(1), seconds(2), seconds(4) };
    EXPECT_EQ(delays(schedule, 3), expected);
}
