// The semantic-version parser against examples taken from the Semantic
// Versioning 2.0.0 text, and against texts that break one rule each.

#include "config/semantic_version.h"

#include <gtest/gtest.h>

using namespace tallygrove;

namespace {

struct ValidCase {
    char const* text;
    SemanticVersion expected;
};

// Examples the Semantic Versioning 2.0.0 text itself gives, and its extremes.
ValidCase const valid_cases[] = {
    { "0.1.0", { 0, 1, 0, {}, {} } },
    { "1.9.0", { 1, 9, 0, {}, {} } },
    { "1.10.0", { 1, 10, 0, {}, {} } },
    { "1.11.0", { 1, 11, 0, {}, {} } },
    { "1.0.0-alpha", { 1, 0, 0, { "alpha" }, {} } },
    { "1.0.0-alpha.1", { 1, 0, 0, { "alpha", "1" }, {} } },
    { "1.0.0-0.3.7", { 1, 0, 0, { "0", "3", "7" }, {} } },
    { "1.0.0-x.7.z.92", { 1, 0, 0, { "x", "7", "z", "92" }, {} } },
    { "1.0.0-x-y-z.--", { 1, 0, 0, { "x-y-z", "--" }, {} } },
    { "1.0.0-alpha+001", { 1, 0, 0, { "alpha" }, { "001" } } },
    { "1.0.0+20130313144700", { 1, 0, 0, {}, { "20130313144700" } } },
    { "1.0.0-beta+exp.sha.5114f85", { 1, 0, 0, { "beta" }, { "exp", "sha", "5114f85" } } },
    { "1.0.0+21AF26D3----117B344092BD", { 1, 0, 0, {}, { "21AF26D3----117B344092BD" } } },
    { "1.0.0-rc.1+build.1", { 1, 0, 0, { "rc", "1" }, { "build", "1" } } },
    { "1.0.0-0A.is.legal", { 1, 0, 0, { "0A", "is", "legal" }, {} } },
    { "1.0.0--", { 1, 0, 0, { "-" }, {} } },
    { "1.2.3----RC-SNAPSHOT.12.9.1--.12+788", { 1, 2, 3, { "---RC-SNAPSHOT", "12", "9", "1--", "12" }, { "788" } } },
    { "18446744073709551615.0.0", { 18446744073709551615u, 0, 0, {}, {} } },
};

// Each breaks one rule of the grammar.
char const* const invalid_cases[] = {
    "",                       // nothing
    "1",                      // not three numbers
    "1.2",
    "1.2.3.4",
    "1.2.3.",
    ".1.2",
    "1..3",
    "01.1.1",                 // leading zeros in the core
    "1.01.1",
    "1.1.01",
    "00.0.0",
    "1.2.3-0123",             // leading zero in a numeric pre-release identifier
    "1.2.3-0123.0123",
    "1.2.3-alpha.01",
    "1.0.0-",                 // empty identifiers
    "1.0.0+",
    "1.0.0-alpha..1",
    "1.0.0-alpha.",
    "1.1.2+.123",
    "1.0.0+a..b",
    "1.0.0-alpha_beta",       // characters outside [0-9A-Za-z-]
    "1.0.0+b@d",
    "1.0.0-é",
    "+invalid",               // no core at all
    "-invalid",
    "alpha",
    "1.2.3.DEV",
    "1.2-SNAPSHOT",
    "1.2.31.2.3----RC-SNAPSHOT.12.09.1--..12+788",
    "1.0.0-alpha+beta+gamma", // a second "+" is not a build character
    "v1.0.0",                 // nothing around the version
    " 1.0.0",
    "1.0.0 ",
    "1.0.0\n",
    "+1.0.0",
    "-1.0.0",
    "1.0.0.0",
    "18446744073709551616.0.0", // one past 64 bits
};

}

TEST(SemanticVersion, ParsesTheSpecificationsExamples)
{
    for (auto const& [text, expected] : valid_cases) {
        auto parsed = parse_semantic_version(text);
        ASSERT_TRUE(parsed.ok()) << text << ": " << parsed.error().message;
        EXPECT_EQ(parsed.value(), expected) << text;
        EXPECT_EQ(parsed.value().text(), text);
    }
}

TEST(SemanticVersion, RefusesTextsOutsideTheGrammar)
{
    for (std::string_view text : invalid_cases) {
        auto parsed = parse_semantic_version(text);
        EXPECT_FALSE(parsed.ok()) << "accepted \"" << text << "\" as " << parsed.value().text();
    }
    // The literal above stops at its NUL; this one carries it.
    EXPECT_FALSE(parse_semantic_version(std::string_view("1.0.0\0", 6)).ok());
}
