// The grant check alone: how patterns match, that a denial wins, and which
// entries come back for which origin, window and view.

#include "permissions/grant_check.h"
#include "verdict_printing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string_view>
#include <thread>

namespace tallygrove::permissions {
namespace {

struct PatternCase {
    std::string_view pattern;
    std::string_view text;
    bool matches;
};

void PrintTo(PatternCase const& value, std::ostream* out)
{
    *out << '"' << value.pattern << "\" vs \"" << value.text << '"';
}

class Patterns : public ::testing::TestWithParam<PatternCase> { };

TEST_P(Patterns, StarIsTheOnlyWildcard)
{
    EXPECT_EQ(matches_pattern(GetParam().pattern, GetParam().text), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(Table, Patterns,
    ::testing::Values(PatternCase { "", "", true }, PatternCase { "", "main", false },
        PatternCase { "*", "", true }, PatternCase { "*", "any label at all", true },
        PatternCase { "**", "main", true }, PatternCase { "main", "main", true },
        PatternCase { "main", "Main", false }, PatternCase { "main", "main2", false },
        PatternCase { "main", "mai", false }, PatternCase { "ma*", "main", true },
        PatternCase { "*in", "main", true }, PatternCase { "m*n", "main", true },
        PatternCase { "m*n", "mai", false }, PatternCase { "a*b*c", "aXbYc", true },
        PatternCase { "a*b*c", "aXcYb", false }, PatternCase { "a*b*c", "abcbc", true },
        PatternCase { "report-*", "report-", true }, PatternCase { "report-*", "report", false },
        // No other character is special.
        PatternCase { "?", "a", false }, PatternCase { "?", "?", true }, PatternCase { "[ab]", "a", false },
        PatternCase { "[ab]", "[ab]", true }, PatternCase { "a.c", "abc", false },
        PatternCase { "https://*.partner.test", "https://app.partner.test", true },
        PatternCase { "https://*.partner.test", "https://partner.test", false },
        PatternCase { "https://*.partner.test", "http://app.partner.test", false },
        // A star must not make the matcher give up on a later literal run.
        PatternCase { "*aab", "aaaab", true },
        PatternCase { "*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false }));

GrantEntry own_entry(std::vector<std::string> windows, std::vector<std::string> views)
{
    return { { OriginKind::Own, {} }, std::move(windows), std::move(views), std::nullopt };
}

GrantEntry remote_entry(std::string pattern, std::vector<std::string> windows, std::vector<std::string> views)
{
    return { { OriginKind::Remote, std::move(pattern) }, std::move(windows), std::move(views), std::nullopt };
}

RequestOrigin const own { OriginKind::Own, "https://localhost:8443" };
RequestOrigin const partner { OriginKind::Remote, "https://app.partner.test" };
RequestOrigin const stranger { OriginKind::Remote, "https://stranger.test" };

constexpr std::string_view set_title = "plugin:window|set_title";

TEST(GrantCheck, EmptyGrantAdmitsNothing)
{
    GrantCheck check { PermissionGrant {} };
    for (auto const& origin : { own, partner, stranger })
        EXPECT_TRUE(check.lookup(set_title, origin, "main", "main").empty()) << origin.address;
}

TEST(GrantCheck, DeniedNameYieldsNothingWhateverIsAllowed)
{
    PermissionGrant grant;
    grant.allowed_operations[std::string(set_title)] = { own_entry({ "*" }, { "*" }), remote_entry("*", { "*" }, { "*" }) };
    // The denial names another origin and window only; the name alone counts.
    grant.denied_operations[std::string(set_title)] = { remote_entry("https://nowhere.test", { "other" }, { "other" }) };
    grant.allowed_operations["plugin:window|close"] = { own_entry({ "*" }, { "*" }) };
    GrantCheck check { std::move(grant) };

    EXPECT_TRUE(check.lookup(set_title, own, "main", "main").empty());
    EXPECT_TRUE(check.lookup(set_title, partner, "main", "main").empty());
    EXPECT_EQ(check.lookup("plugin:window|close", own, "main", "main").size(), 1u);
}

TEST(GrantCheck, NameMustMatchExactly)
{
    PermissionGrant grant;
    grant.allowed_operations[std::string(set_title)] = { own_entry({ "*" }, { "*" }) };
    GrantCheck check { std::move(grant) };
    for (std::string_view name : { "plugin:window|set_title|", "plugin:window|Set_title", "plugin:window|set_titl",
             "plugin:window|*", "set_title" })
        EXPECT_TRUE(check.lookup(name, own, "main", "main").empty()) << name;
}

struct FilterCase {
    char const* what;
    RequestOrigin origin;
    std::string_view window;
    std::string_view view;
    // Which of the fixture's entries come back, by their scope reference.
    std::vector<std::string> admitted;
};

void PrintTo(FilterCase const& value, std::ostream* out) { *out << value.what; }

class Filtering : public ::testing::TestWithParam<FilterCase> { };

// Four entries for one name, told apart by their scope reference.
PermissionGrant filtering_grant()
{
    auto with_scope = [](GrantEntry entry, std::string scope) {
        entry.scope = std::move(scope);
        return entry;
    };
    PermissionGrant grant;
    grant.allowed_operations[std::string(set_title)] = {
        with_scope(own_entry({ "main" }, { "main" }), "own-main"),
        with_scope(own_entry({ "report-*" }, { "*-view", "side" }), "own-reports"),
        with_scope(remote_entry("https://*.partner.test", { "*" }, { "*" }), "partner"),
        with_scope(own_entry({}, { "*" }), "no-windows"),
    };
    return grant;
}

TEST_P(Filtering, ReturnsExactlyTheAdmittingEntries)
{
    GrantCheck check { filtering_grant() };
    auto const& expected = GetParam();
    std::vector<std::string> admitted;
    for (auto const& entry : check.lookup(set_title, expected.origin, expected.window, expected.view))
        admitted.push_back(entry.scope.value_or("?"));
    EXPECT_EQ(admitted, expected.admitted);
}

INSTANTIATE_TEST_SUITE_P(Table, Filtering,
    ::testing::Values(FilterCase { "own page in main", own, "main", "main", { "own-main" } },
        FilterCase { "own page in main window, other view", own, "main", "side", {} },
        FilterCase { "own page in a report window", own, "report-7", "chart-view", { "own-reports" } },
        FilterCase { "own page in a report window's side view", own, "report-7", "side", { "own-reports" } },
        FilterCase { "own page in a report window, unlisted view", own, "report-7", "chart", {} },
        FilterCase { "own page in an unlisted window", own, "settings", "main", {} },
        // Own entries never admit a remote page, even in their own window.
        FilterCase { "partner page in main", partner, "main", "main", { "partner" } },
        FilterCase { "stranger page in main", stranger, "main", "main", {} },
        // A remote entry never admits an own page, even one whose address its pattern matches.
        FilterCase { "own page at a partner address", { OriginKind::Own, "https://app.partner.test" }, "main", "main",
            { "own-main" } },
        // An opaque origin matches no pattern but one that is all stars.
        FilterCase { "opaque origin", { OriginKind::Remote, "null" }, "main", "main", {} }));

TEST(GrantCheck, RemoteEntryMatchesTheAddressNotTheKindAlone)
{
    PermissionGrant grant;
    grant.allowed_operations[std::string(set_title)] = { remote_entry("*", { "*" }, { "*" }) };
    GrantCheck check { std::move(grant) };
    EXPECT_EQ(check.lookup(set_title, stranger, "main", "main").size(), 1u);
    EXPECT_EQ(check.lookup(set_title, { OriginKind::Remote, "null" }, "main", "main").size(), 1u);
    EXPECT_TRUE(check.lookup(set_title, { OriginKind::Own, "https://stranger.test" }, "main", "main").empty());
}

TEST(GrantCheck, KeepsTheGrantItWasGiven)
{
    GrantCheck check { filtering_grant() };
    EXPECT_EQ(check.grant().allowed_operations.at(std::string(set_title)).size(), 4u);
    EXPECT_TRUE(check.grant().denied_operations.empty());
}

// Lookups from several threads at once; run under ThreadSanitizer, this is
// where an unguarded read of the grant would show.
TEST(GrantCheck, LookupsFromManyThreadsAgree)
{
    GrantCheck check { filtering_grant() };
    std::atomic<int> disagreements { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                if (check.lookup(set_title, own, "main", "main").size() != 1
                    || !check.lookup(set_title, stranger, "main", "main").empty())
                    ++disagreements;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(disagreements.load(), 0);
}

}
}
