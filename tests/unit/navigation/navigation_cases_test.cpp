// The shared table of navigations (tests/shared/navigation_cases.json), which
// the programs' own tests play through each engine, checked against the
// rules alone: what each engine does must be what the rules say.

#include "navigation/navigation_rules.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using namespace tallygrove;
using namespace tallygrove::shell;

namespace {

constexpr char app[] = "https://localhost:8443/";

nlohmann::json navigation_cases()
{
    std::ifstream file(NAVIGATION_CASES_FILE);
    return nlohmann::json::parse(file).at("cases");
}

// The outcome the table names, from the verdict and the address.
std::string outcome_of(Verdict verdict, bool new_window)
{
    switch (verdict) {
    case Verdict::HandOn:
        return "browser";
    case Verdict::Refuse:
        return "nothing";
    case Verdict::Show:
        return new_window ? "nothing" : "shown";
    }
    return "unknown";
}

}

TEST(SharedNavigationCases, EachOutcomeIsTheRulesVerdict)
{
    permissions::OriginRules rules;
    rules.frontend_address = Url::parse(app).value();
    rules.custom_protocols = { "tallygrove-bridge" };
    auto cases = navigation_cases();
    ASSERT_GE(cases.size(), 7U);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.at("name").get<std::string>());
        NavigationStart start;
        start.address = c.at("address").get<std::string>();
        start.user_gesture = c.at("user").get<bool>();
        start.redirect = c.at("redirect").get<bool>();
        start.cause = start.user_gesture ? NavigationCause::LinkClick : NavigationCause::Other;
        bool new_window = c.at("new_window").get<bool>();
        auto verdict = new_window ? judge_new_window(start) : judge_main_frame_start(start, app, rules);
        auto outcome = outcome_of(verdict, new_window);
        auto expected = c.at("outcome").get<std::string>();
        if (outcome == "shown") {
            // Shown in the view: with the bar when it is another site's.
            EXPECT_EQ(shows_other_site(start.address, rules) ? "bar" : "view", expected);
        } else {
            EXPECT_EQ(outcome, expected);
        }
    }
}
