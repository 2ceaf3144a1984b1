#include "navigation/navigation_memory.h"
#include "navigation/navigation_rules.h"

#include <gtest/gtest.h>

using namespace tallygrove;
using namespace tallygrove::shell;

namespace {

constexpr char app[] = "https://app.example/";

permissions::OriginRules app_rules()
{
    permissions::OriginRules rules;
    rules.frontend_address = Url::parse(app).value();
    rules.custom_protocols = { "tallygrove-bridge" };
    return rules;
}

// Without a gesture, as a script navigates.
NavigationStart scripted(std::string address)
{
    NavigationStart start;
    start.address = std::move(address);
    return start;
}

NavigationStart click(std::string address)
{
    auto start = scripted(std::move(address));
    start.cause = NavigationCause::LinkClick;
    start.user_gesture = true;
    return start;
}

// The engine reports each redirect of a load as a navigation of its own.
NavigationStart redirected(std::string address)
{
    auto start = click(std::move(address));
    start.redirect = true;
    return start;
}

NavigationStart dropped(std::string address)
{
    auto start = scripted(std::move(address));
    start.dropped_link = true;
    return start;
}

NavigationStart with(NavigationStart start, auto change)
{
    change(start);
    return start;
}

struct KindCase {
    char const* name;
    char const* address;
    AddressKind expected;
    char const* scheme;
};

class AddressKindRule : public testing::TestWithParam<KindCase> { };

}

TEST_P(AddressKindRule, SortsBySchemeAlone)
{
    auto const& c = GetParam();
    EXPECT_EQ(address_kind(c.address), c.expected);
    EXPECT_EQ(scheme_of(c.address), c.scheme);
}

INSTANTIATE_TEST_SUITE_P(Cases, AddressKindRule,
    testing::Values(KindCase { "https", "https://a.example/x", AddressKind::Web, "https" },
        KindCase { "http_upper_case", "HTTP://a.example/", AddressKind::Web, "http" },
        KindCase { "leading_space", "  https://a.example/", AddressKind::Web, "https" },
        KindCase { "mailto", "mailto:someone@a.example", AddressKind::SystemHandled, "mailto" },
        KindCase { "tel", "TEL:+123", AddressKind::SystemHandled, "tel" },
        KindCase { "about_blank", "about:blank", AddressKind::EngineOwn, "about" },
        KindCase { "blob", "blob:https://app.example/1234", AddressKind::EngineOwn, "blob" },
        KindCase { "data", "data:text/plain,hi", AddressKind::EngineOwn, "data" },
        KindCase { "javascript", "javascript:void(0)", AddressKind::EngineOwn, "javascript" },
        KindCase { "bridge", "tallygrove-bridge://localhost/x", AddressKind::EngineOwn, "tallygrove-bridge" },
        KindCase { "file", "file:///etc/passwd", AddressKind::Other, "file" },
        KindCase { "unknown", "zz-unknown:thing", AddressKind::Other, "zz-unknown" },
        // A scheme whose name only starts like an allowed one is another scheme.
        KindCase { "look_alike", "mailtox:someone", AddressKind::Other, "mailtox" },
        KindCase { "https_look_alike", "https-evil://a.example/", AddressKind::Other, "https-evil" },
        KindCase { "no_scheme", "/relative/path", AddressKind::Other, "" },
        KindCase { "digit_first", "1abc:thing", AddressKind::Other, "" },
        KindCase { "empty", "", AddressKind::Other, "" }),
    [](auto const& info) { return std::string(info.param.name); });

namespace {

struct AskedCase {
    char const* name;
    NavigationStart start;
    bool asked;
};

class UserAskedRule : public testing::TestWithParam<AskedCase> { };

}

TEST_P(UserAskedRule, OnlyClicksGetFormsAndDrops)
{
    EXPECT_EQ(user_asked_for(GetParam().start), GetParam().asked);
}

INSTANTIATE_TEST_SUITE_P(Cases, UserAskedRule,
    testing::Values(AskedCase { "click", click("https://b.example/"), true },
        AskedCase { "click_without_gesture", with(click("https://b.example/"), [](auto& s) { s.user_gesture = false; }),
            false },
        AskedCase { "get_form", with(click("https://b.example/"), [](auto& s) { s.cause = NavigationCause::FormSubmission; }),
            true },
        AskedCase { "post_form", with(click("https://b.example/"), [](auto& s) {
                       s.cause = NavigationCause::FormSubmission;
                       s.method = HttpMethod::Post;
                   }),
            false },
        AskedCase { "script_in_a_click", with(click("https://b.example/"), [](auto& s) { s.cause = NavigationCause::Other; }),
            false },
        AskedCase { "back_forward", with(click("https://b.example/"), [](auto& s) { s.cause = NavigationCause::BackForward; }),
            false },
        AskedCase { "reload", with(click("https://b.example/"), [](auto& s) { s.cause = NavigationCause::Reload; }), false },
        AskedCase { "redirect_after_click", with(click("https://b.example/"), [](auto& s) { s.redirect = true; }), false },
        AskedCase { "dropped_link", dropped("https://b.example/"), true }),
    [](auto const& info) { return std::string(info.param.name); });

namespace {

struct ActionCase {
    char const* name;
    NavigationStart start;
    Verdict navigation;
    Verdict new_window;
};

class ActionRule : public testing::TestWithParam<ActionCase> { };

}

TEST_P(ActionRule, NavigationAndNewWindow)
{
    auto const& c = GetParam();
    EXPECT_EQ(judge_navigation_action(c.start), c.navigation);
    EXPECT_EQ(judge_new_window(c.start), c.new_window);
}

constexpr auto Show = Verdict::Show;
constexpr auto HandOn = Verdict::HandOn;
constexpr auto Refuse = Verdict::Refuse;

INSTANTIATE_TEST_SUITE_P(Cases, ActionRule,
    testing::Values(
        // Web addresses wait for the main frame's response; new windows open
        // in the browser when the user asked, whatever the site.
        ActionCase { "web_click", click("https://b.example/"), Show, HandOn },
        ActionCase { "own_site_click", click("https://app.example/x"), Show, HandOn },
        ActionCase { "web_script", scripted("https://b.example/"), Show, Refuse },
        ActionCase { "mailto_click", click("mailto:a@b.example"), HandOn, HandOn },
        ActionCase { "mailto_script", scripted("mailto:a@b.example"), Refuse, Refuse },
        ActionCase { "tel_click", click("tel:+123"), HandOn, HandOn },
        ActionCase { "mailto_dropped", dropped("mailto:a@b.example"), HandOn,
            Refuse },
        ActionCase { "unknown_click", click("zz-unknown:thing"), Refuse, Refuse },
        ActionCase { "file_click", click("file:///etc/passwd"), Refuse, Refuse },
        ActionCase { "about_blank_frame", scripted("about:blank"), Show, Refuse },
        ActionCase { "data_click", click("data:text/plain,hi"), Show, Refuse },
        ActionCase { "blob_script", scripted("blob:https://app.example/1"), Show, Refuse }),
    [](auto const& info) { return std::string(info.param.name); });

namespace {

struct ResponseCase {
    char const* name;
    char const* address;
    std::optional<NavigationStart> navigation;
    char const* shown;
    Verdict expected;
};

class MainFrameResponseRule : public testing::TestWithParam<ResponseCase> { };

}

TEST_P(MainFrameResponseRule, DivertsOnlyWhatTheUserAskedOfOtherSites)
{
    auto const& c = GetParam();
    EXPECT_EQ(judge_main_frame_response({ c.address, c.navigation, c.shown }, app_rules()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MainFrameResponseRule,
    testing::Values(
        ResponseCase { "click_to_other_site", "https://b.example/p", click("https://b.example/p"), app, HandOn },
        ResponseCase { "get_form_to_other_site", "https://b.example/s?q=1",
            with(click("https://b.example/s?q=1"), [](auto& s) { s.cause = NavigationCause::FormSubmission; }), app,
            HandOn },
        ResponseCase { "post_form_to_other_site", "https://b.example/s",
            with(click("https://b.example/s"), [](auto& s) {
                s.cause = NavigationCause::FormSubmission;
                s.method = HttpMethod::Post;
            }),
            app, Show },
        ResponseCase { "dropped_link_to_other_site", "https://b.example/",
            dropped("https://b.example/"), app, HandOn },
        ResponseCase { "click_within_the_application", "https://app.example/next", click("https://app.example/next"),
            app, Show },
        ResponseCase { "scripted_to_other_site", "https://b.example/", scripted("https://b.example/"), app, Show },
        ResponseCase { "unknown_start", "https://b.example/", std::nullopt, app, Show },
        // A sign-in: the application's link, redirected to the provider.
        ResponseCase { "redirected_after_a_click", "https://id.example/login", redirected("https://id.example/login"),
            app, Show },
        ResponseCase { "redirected_home", "https://app.example/", redirected("https://app.example/"), app, Show },
        ResponseCase { "click_within_the_site_on_screen", "https://id.example/help", click("https://id.example/help"),
            "https://id.example/login", Show },
        ResponseCase { "click_from_that_site_to_a_third", "https://c.example/", click("https://c.example/"),
            "https://id.example/login", HandOn },
        // Another port is another origin.
        ResponseCase { "other_port", "https://app.example:8444/", click("https://app.example:8444/"), app, HandOn },
        ResponseCase { "default_port_written_out", "https://app.example:443/x", click("https://app.example:443/x"),
            app, Show },
        ResponseCase { "data_document", "data:text/html,hi", click("data:text/html,hi"), app, Show },
        ResponseCase { "click_from_another_site_back_home", "https://app.example/", click("https://app.example/"),
            "https://id.example/", Show }),
    [](auto const& info) { return std::string(info.param.name); });

TEST(OtherSite, BarNamesTheSite)
{
    auto rules = app_rules();
    EXPECT_FALSE(shows_other_site("https://app.example/deep/page?x=1", rules));
    EXPECT_FALSE(shows_other_site("", rules));
    EXPECT_TRUE(shows_other_site("https://id.example/login", rules));
    EXPECT_TRUE(shows_other_site("http://app.example/", rules));
    EXPECT_TRUE(shows_other_site("about:blank", rules));
    EXPECT_EQ(site_name("https://ID.example/login?x#y"), "id.example");
    EXPECT_EQ(site_name("https://id.example:8444/"), "id.example:8444");
    EXPECT_EQ(site_name("https://id.example:443/"), "id.example");
    EXPECT_EQ(site_name("about:blank"), "about:");
    EXPECT_EQ(site_name("data:text/html,secret"), "data:");
}

TEST(NavigationFactsMemory, FindsTheLatestByAddressWithoutFragment)
{
    NavigationFacts facts;
    facts.record(click("https://b.example/p"));
    facts.record(with(click("https://b.example/p"), [](auto& s) { s.redirect = true; }));
    facts.record(click("https://c.example/"));
    auto found = facts.find("https://B.example:443/p#section");
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->redirect);
    EXPECT_FALSE(facts.find("https://b.example/q"));
    EXPECT_TRUE(facts.find("https://c.example"));
}

TEST(NavigationFactsMemory, ForgetsTheOldestBeyondItsCapacity)
{
    NavigationFacts facts;
    facts.record(click("https://first.example/"));
    for (std::size_t i = 0; i < NavigationFacts::capacity - 1; ++i)
        facts.record(click("https://frame.example/" + std::to_string(i)));
    EXPECT_TRUE(facts.find("https://first.example/"));
    facts.record(click("https://last.example/"));
    EXPECT_FALSE(facts.find("https://first.example/"));
    EXPECT_TRUE(facts.find("https://last.example/"));
}

TEST(ChosenLinksMemory, MarksOneNavigationForAFewSeconds)
{
    using Clock = ChosenLinks::Clock;
    Clock::time_point t0 {};
    ChosenLinks dropped(ChosenLinks::drop_lifetime);
    EXPECT_FALSE(dropped.take("https://b.example/", t0));

    dropped.mark({ "https://b.example" }, t0);
    EXPECT_FALSE(dropped.take("https://other.example/", t0));
    EXPECT_TRUE(dropped.take("https://b.example/", t0 + std::chrono::seconds(1)));
    // Used up by the navigation it stood for.
    EXPECT_FALSE(dropped.take("https://b.example/", t0 + std::chrono::seconds(1)));

    dropped.mark({ "https://b.example/" }, t0);
    EXPECT_FALSE(dropped.take("https://b.example/", t0 + ChosenLinks::drop_lifetime + std::chrono::seconds(1)));

    // A later drop replaces the earlier one.
    dropped.mark({ "https://b.example/" }, t0);
    dropped.mark({ "https://c.example/" }, t0);
    EXPECT_FALSE(dropped.take("https://b.example/", t0));
    EXPECT_TRUE(dropped.take("https://c.example/", t0));
}
