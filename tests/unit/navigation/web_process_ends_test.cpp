#include "navigation/web_process_ends.h"

#include <gtest/gtest.h>
#include <vector>

using namespace tallygrove::shell;
using namespace std::chrono_literals;

namespace {

using Clock = WebProcessEnds::Clock;

struct EndsCase {
    char const* name;
    bool committed_before_first_end;
    // Seconds since the start at which web processes end.
    std::vector<int> ends_at;
    std::vector<EndResponse> expected;
};

class WebProcessEndsRule : public testing::TestWithParam<EndsCase> { };

}

TEST_P(WebProcessEndsRule, AnswersEachEnd)
{
    auto const& c = GetParam();
    WebProcessEnds ends;
    if (c.committed_before_first_end)
        ends.page_committed();
    Clock::time_point start {};
    std::vector<EndResponse> answers;
    for (int second : c.ends_at) {
        auto answer = ends.on_end(start + std::chrono::seconds(second));
        // A first end that needs its cause confirmed is then found to be a crash.
        if (answer == EndResponse::ConfirmCause) {
            answers.push_back(answer);
            answer = ends.on_unexplained_first_end(start + std::chrono::seconds(second));
        }
        answers.push_back(answer);
    }
    EXPECT_EQ(answers, c.expected);
}

constexpr auto R = EndResponse::Reload;
constexpr auto F = EndResponse::ShowFailurePage;
constexpr auto C = EndResponse::ConfirmCause;

INSTANTIATE_TEST_SUITE_P(Cases, WebProcessEndsRule,
    testing::Values(
        EndsCase { "one_crash_reloads", true, { 10 }, { R } },
        EndsCase { "third_within_a_minute_fails", true, { 0, 20, 59 }, { R, R, F } },
        EndsCase { "exactly_a_minute_apart_forgets_the_first", true, { 0, 30, 60 }, { R, R, R } },
        EndsCase { "spread_out_never_fails", true, { 0, 40, 80, 120, 160 }, { R, R, R, R, R } },
        EndsCase { "keeps_failing_while_ends_come_fast", true, { 0, 1, 2, 3 }, { R, R, F, F } },
        EndsCase { "recovers_once_the_minute_has_passed", true, { 0, 1, 2, 100 }, { R, R, F, R } },
        EndsCase { "first_end_before_any_page_is_checked", false, { 0 }, { C, R } },
        EndsCase { "only_the_first_end_is_checked", false, { 0, 5, 6 }, { C, R, R, F } }),
    [](auto const& info) { return std::string(info.param.name); });

TEST(WebProcessEnds, AFirstEndAfterAPageWasShownIsACrash)
{
    WebProcessEnds ends;
    Clock::time_point start {};
    ends.page_committed();
    EXPECT_EQ(ends.on_end(start), EndResponse::Reload);
    // Control: without a page, the same first end asks for its cause.
    WebProcessEnds fresh;
    EXPECT_EQ(fresh.on_end(start), EndResponse::ConfirmCause);
}
