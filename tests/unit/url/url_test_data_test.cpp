// Runs the URL Standard's own parser test data (urltestdata.json) through
// Url::parse. Entries that involve http, https, ws or wss, the schemes the
// program hosts, are the main table; the rest (file:, non-special schemes)
// run in a second test because relative resolution relies on them too.

#include "url/url.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tallygrove {
namespace {

using Json = nlohmann::json;

// The entries of the copy in this folder, and how many of them involve the
// web schemes. A new copy of the data changes these; a reader that drops
// entries would change them too.
constexpr std::size_t entry_count = 891;
constexpr int web_scheme_entry_count = 501;
constexpr int other_scheme_entry_count = 390;

// Entries we do not expect to pass, matched by input and base (an empty
// base view means a null base), each with the reason. None are needed with
// the libidn2 this was written against; a different libidn2 (its Unicode
// tables and IDNA2008 rules) is the likely cause of future entries. An
// excluded entry must still fail, so a stale exclusion gets noticed.
struct Exclusion {
    std::string_view input;
    std::string_view base;
    std::string_view reason;
};

constexpr std::array<Exclusion, 0> exclusions {};

// The parsed file; a discarded value when it cannot be read or is not JSON.
Json const& test_data()
{
    static Json const data = [] {
        std::ifstream file(TALLYGROVE_URL_TEST_DATA, std::ios::binary);
        if (!file)
            return Json(Json::value_t::discarded);
        return Json::parse(file, nullptr, /*allow_exceptions=*/false);
    }();
    return data;
}

// Comments in the data are plain strings between the entries.
std::vector<Json const*> entries()
{
    std::vector<Json const*> result;
    if (!test_data().is_array())
        return result;
    for (auto const& item : test_data()) {
        if (item.is_object())
            result.push_back(&item);
    }
    return result;
}

// A string member, or "" when it is missing or not a string, so that a
// malformed entry fails on its assertions rather than throwing.
std::string field(Json const& entry, std::string_view name)
{
    auto const value = entry.find(name);
    return value != entry.end() && value->is_string() ? value->get<std::string>() : std::string {};
}

std::optional<std::string> base_of(Json const& entry)
{
    auto const base = entry.find("base");
    if (base == entry.end() || base->is_null())
        return std::nullopt;
    return field(entry, "base");
}

// Control characters would garble the test log, so they are shown escaped.
std::string printable(std::string_view text)
{
    std::string result;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            static constexpr char hex[] = "0123456789ABCDEF";
            result += "\\x";
            result.push_back(hex[byte >> 4]);
            result.push_back(hex[byte & 0xF]);
        } else {
            result.push_back(c);
        }
    }
    return result;
}

std::string describe(Json const& entry)
{
    auto base = base_of(entry);
    return "input \"" + printable(field(entry, "input")) + "\" base "
        + (base ? "\"" + printable(*base) + "\"" : std::string("null"));
}

// The scheme an absolute URL string starts with, found independently of the
// parser under test: leading C0 controls and spaces, tabs and newlines are
// ignored as the URL Standard says, then ALPHA *(ALPHA / DIGIT / "+" / "-"
// / ".") ":".
std::optional<std::string> leading_scheme(std::string_view text)
{
    std::string cleaned;
    for (char c : text) {
        if (c == '\t' || c == '\n' || c == '\r')
            continue;
        if (cleaned.empty() && static_cast<unsigned char>(c) <= 0x20)
            continue;
        cleaned.push_back(c);
    }
    auto const colon = cleaned.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(cleaned[0])))
        return std::nullopt;
    std::string scheme;
    for (char c : cleaned.substr(0, colon)) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || !(std::isalnum(byte) || c == '+' || c == '-' || c == '.'))
            return std::nullopt;
        scheme.push_back(static_cast<char>(std::tolower(byte)));
    }
    return scheme;
}

bool is_web_scheme(std::optional<std::string> const& scheme)
{
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss";
}

bool uses_web_scheme(Json const& entry)
{
    auto const base = base_of(entry);
    return is_web_scheme(leading_scheme(field(entry, "input"))) || (base && is_web_scheme(leading_scheme(*base)));
}

Exclusion const* find_exclusion(Json const& entry)
{
    auto const base = base_of(entry).value_or(std::string {});
    for (auto const& exclusion : exclusions) {
        if (exclusion.input == field(entry, "input") && exclusion.base == base)
            return &exclusion;
    }
    return nullptr;
}

struct Component {
    std::string_view name;
    std::string (*get)(Url const&);
};

constexpr std::array<Component, 11> components { {
    { "href", [](Url const& url) { return url.href(); } },
    { "origin", [](Url const& url) { return url.origin().serialize(); } },
    { "protocol", [](Url const& url) { return url.protocol(); } },
    { "username", [](Url const& url) { return url.username(); } },
    { "password", [](Url const& url) { return url.password(); } },
    { "host", [](Url const& url) { return url.host(); } },
    { "hostname", [](Url const& url) { return url.hostname(); } },
    { "port", [](Url const& url) { return url.port(); } },
    { "pathname", [](Url const& url) { return url.pathname(); } },
    { "search", [](Url const& url) { return url.search(); } },
    { "hash", [](Url const& url) { return url.hash(); } },
} };

// Everything in which the parser's result differs from the entry; empty
// when the entry passes.
std::vector<std::string> disagreements(Json const& entry)
{
    bool const expect_failure = entry.value("failure", false);
    std::optional<Url> base_url;
    if (auto const base = base_of(entry)) {
        // The data marks an entry as a failure when its base is invalid.
        auto parsed_base = Url::parse(*base);
        if (!parsed_base)
            return expect_failure ? std::vector<std::string> {} : std::vector<std::string> { "base did not parse" };
        base_url = std::move(parsed_base).value();
    }
    auto url = Url::parse(field(entry, "input"), base_url ? &*base_url : nullptr);
    if (expect_failure)
        return url ? std::vector<std::string> { "parsed as \"" + printable(url.value().href()) + "\"" } : std::vector<std::string> {};
    if (!url)
        return { "failed: " + url.error().message };
    std::vector<std::string> problems;
    for (auto const& component : components) {
        if (!entry.contains(component.name))
            continue;
        auto const expected = field(entry, component.name);
        auto const actual = component.get(url.value());
        if (actual != expected)
            problems.push_back(std::string(component.name) + " is \"" + printable(actual) + "\", expected \""
                + printable(expected) + "\"");
    }
    return problems;
}

std::string joined(std::vector<std::string> const& lines)
{
    std::ostringstream out;
    for (auto const& line : lines)
        out << "\n    " << line;
    return out.str();
}

// Checks every entry on the chosen side of the scheme split (an excluded one
// must still fail), and returns how many entries that side holds.
int check_entries(bool web_schemes)
{
    int checked = 0;
    int excluded = 0;
    for (auto const* entry : entries()) {
        if (uses_web_scheme(*entry) != web_schemes)
            continue;
        if (auto const* exclusion = find_exclusion(*entry)) {
            ++excluded;
            EXPECT_FALSE(disagreements(*entry).empty())
                << "now passes, remove its exclusion (" << exclusion->reason << "): " << describe(*entry);
            continue;
        }
        ++checked;
        auto const problems = disagreements(*entry);
        EXPECT_TRUE(problems.empty()) << describe(*entry) << joined(problems);
    }
    std::cout << "checked " << checked << " entries, excluded " << excluded << "\n";
    ::testing::Test::RecordProperty("checked", checked);
    ::testing::Test::RecordProperty("excluded", excluded);
    return checked + excluded;
}

TEST(UrlTestData, DataFileLoads)
{
    // An unreadable or malformed file would otherwise leave nothing to check.
    ASSERT_FALSE(test_data().is_discarded()) << "cannot read " << TALLYGROVE_URL_TEST_DATA << " as JSON";
    ASSERT_TRUE(test_data().is_array());
    EXPECT_EQ(entries().size(), entry_count);
    for (auto const& exclusion : exclusions) {
        auto const all = entries();
        bool const matches = std::any_of(all.begin(), all.end(), [&](auto const* entry) { return find_exclusion(*entry) == &exclusion; });
        EXPECT_TRUE(matches) << "no entry matches the exclusion for \"" << printable(exclusion.input) << "\"";
    }
}

TEST(UrlTestData, WebSchemeEntries)
{
    EXPECT_EQ(check_entries(true), web_scheme_entry_count);
}

TEST(UrlTestData, OtherSchemeEntries)
{
    EXPECT_EQ(check_entries(false), other_scheme_entry_count);
}

}
}
