// Focused cases for the shapes of address the program itself compiles in and
// compares, beyond what the URL Standard's data covers.

#include "url/url.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <string_view>

namespace tallygrove {
namespace {

struct HostedAddress {
    std::string_view input;
    std::string_view href;
    std::string_view hostname;
    std::string_view port;
    std::string_view origin;
};

// Parameters print as their input instead of as raw bytes.
void PrintTo(HostedAddress const& value, std::ostream* out) { *out << '"' << value.input << '"'; }

class HostedAddressShapes : public ::testing::TestWithParam<HostedAddress> { };

TEST_P(HostedAddressShapes, ParseToCanonicalForm)
{
    auto const& expected = GetParam();
    auto url = Url::parse(expected.input);
    ASSERT_TRUE(url) << url.error().message;
    EXPECT_EQ(url.value().href(), expected.href);
    EXPECT_EQ(url.value().hostname(), expected.hostname);
    EXPECT_EQ(url.value().port(), expected.port);
    EXPECT_EQ(url.value().origin().serialize(), expected.origin);
    EXPECT_FALSE(url.value().origin().is_opaque());
}

INSTANTIATE_TEST_SUITE_P(Addresses, HostedAddressShapes,
    ::testing::Values(
        HostedAddress { "https://localhost:8443/", "https://localhost:8443/", "localhost", "8443", "https://localhost:8443" },
        HostedAddress { "https://EXAMPLE.com:443/", "https://example.com/", "example.com", "", "https://example.com" },
        HostedAddress { "https://app.tallygrove.example/", "https://app.tallygrove.example/", "app.tallygrove.example", "",
            "https://app.tallygrove.example" },
        HostedAddress { "https://app.tallygrove.example", "https://app.tallygrove.example/", "app.tallygrove.example", "",
            "https://app.tallygrove.example" },
        HostedAddress { "http://127.0.0.1:8080/app/", "http://127.0.0.1:8080/app/", "127.0.0.1", "8080", "http://127.0.0.1:8080" },
        HostedAddress { "http://127.1:80/", "http://127.0.0.1/", "127.0.0.1", "", "http://127.0.0.1" },
        HostedAddress { "https://[0:0:0:0:0:0:0:1]:8443/", "https://[::1]:8443/", "[::1]", "8443", "https://[::1]:8443" },
        HostedAddress { " \thttps://Localhost:08443/a/../b\n ", "https://localhost:8443/b", "localhost", "8443",
            "https://localhost:8443" },
        HostedAddress { "https://b\xC3\xBC" "cher.example/", "https://xn--bcher-kva.example/", "xn--bcher-kva.example", "",
            "https://xn--bcher-kva.example" }));

struct DomainCase {
    std::string_view input;
    std::string_view hostname;
};

void PrintTo(DomainCase const& value, std::ostream* out) { *out << '"' << value.input << '"'; }

class InternationalDomains : public ::testing::TestWithParam<DomainCase> { };

// The expected A-labels were computed with an independent Punycode encoder.
TEST_P(InternationalDomains, ConvertAsUts46NonTransitional)
{
    auto url = Url::parse("https://" + std::string(GetParam().input) + "/");
    ASSERT_TRUE(url) << url.error().message;
    EXPECT_EQ(url.value().hostname(), GetParam().hostname);
}

INSTANTIATE_TEST_SUITE_P(Domains, InternationalDomains,
    ::testing::Values(DomainCase { "B\xC3\x9C" "cher.Example", "xn--bcher-kva.example" },
        // Non-transitional: sharp s is kept, not turned into "ss".
        DomainCase { "fa\xC3\x9F.de", "xn--fa-hia.de" },
        // UTS #46 allows symbols that IDNA2008 alone would reject.
        DomainCase { "\xE2\x98\x83.net", "xn--n3h.net" },
        // No hyphen rules: leading, trailing and doubled hyphens stay.
        DomainCase { "-\xC3\xBC.com", "xn----eha.com" },
        DomainCase { "\xC3\xBC-.com", "xn----dha.com" },
        DomainCase { "ab--\xC3\xBC.com", "xn--ab---3ra.com" },
        // Full-width letters and the ideographic full stop are mapped.
        DomainCase { "\xEF\xBC\xA5\xEF\xBC\xB8.com", "ex.com" },
        DomainCase { "a\xE3\x80\x82" "b", "a.b" },
        // Percent-encoded UTF-8 is decoded before conversion.
        DomainCase { "%C3%BC.de", "xn--tda.de" }));

struct OriginPair {
    std::string_view first;
    std::string_view second;
    bool same;
};

void PrintTo(OriginPair const& value, std::ostream* out) { *out << '"' << value.first << "\" vs \"" << value.second << '"'; }

class OriginEquality : public ::testing::TestWithParam<OriginPair> { };

TEST_P(OriginEquality, ComparesSchemeHostAndPort)
{
    auto const& pair = GetParam();
    auto first = Url::parse(pair.first);
    auto second = Url::parse(pair.second);
    ASSERT_TRUE(first) << first.error().message;
    ASSERT_TRUE(second) << second.error().message;
    EXPECT_EQ(first.value().origin().same_origin_as(second.value().origin()), pair.same);
    EXPECT_EQ(second.value().origin().same_origin_as(first.value().origin()), pair.same);
}

INSTANTIATE_TEST_SUITE_P(Pairs, OriginEquality,
    ::testing::Values(OriginPair { "https://example.com/a", "https://example.com/b?q#f", true },
        OriginPair { "https://example.com:443/", "https://example.com/", true },
        OriginPair { "http://example.com:80/", "http://example.com/", true },
        OriginPair { "https://EXAMPLE.com/", "https://example.com/", true },
        OriginPair { "https://user:pw@example.com/", "https://example.com/", true },
        OriginPair { "blob:https://example.com/0b5e", "https://example.com/", true },
        OriginPair { "http://example.com/", "https://example.com/", false },
        OriginPair { "https://example.com:8443/", "https://example.com/", false },
        OriginPair { "http://example.com:443/", "https://example.com/", false },
        OriginPair { "https://a.example.com/", "https://example.com/", false },
        OriginPair { "ws://example.com/", "http://example.com/", false },
        OriginPair { "data:text/plain,x", "data:text/plain,x", false },
        OriginPair { "file:///tmp/x", "file:///tmp/x", false },
        OriginPair { "blob:ftp://example.com/x", "ftp://example.com/x", false }));

TEST(Origin, TupleSerialisesAndComparesDirectly)
{
    auto const origin = Origin::tuple("https", "example.com", 8443);
    EXPECT_FALSE(origin.is_opaque());
    EXPECT_EQ(origin.serialize(), "https://example.com:8443");
    EXPECT_TRUE(origin.same_origin_as(Origin::tuple("https", "example.com", 8443)));
    EXPECT_FALSE(origin.same_origin_as(Origin::tuple("https", "example.com", std::nullopt)));
    EXPECT_EQ(Origin::tuple("http", "a", std::nullopt).serialize(), "http://a");
    EXPECT_EQ(Origin::opaque().serialize(), "null");
    EXPECT_FALSE(Origin::opaque().same_origin_as(Origin::opaque()));
}

struct Rejected {
    std::string_view input;
    std::string_view message;
};

void PrintTo(Rejected const& value, std::ostream* out) { *out << '"' << value.input << '"'; }

class RejectedInput : public ::testing::TestWithParam<Rejected> { };

TEST_P(RejectedInput, FailsWithReason)
{
    auto url = Url::parse(GetParam().input);
    ASSERT_FALSE(url) << "parsed as " << url.value().href();
    EXPECT_EQ(url.error().message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Inputs, RejectedInput,
    ::testing::Values(Rejected { "https://", "invalid URL: missing host" },
        Rejected { "not a url", "invalid URL: missing scheme" },
        Rejected { "", "invalid URL: missing scheme" },
        Rejected { "/relative/path", "invalid URL: missing scheme" },
        Rejected { "https://exa mple.com/", "invalid URL: forbidden host code point" },
        Rejected { "https://user@/", "invalid URL: missing host" },
        Rejected { "https://example.com:8a/", "invalid URL: invalid port" },
        Rejected { "https://example.com:65536/", "invalid URL: port out of range" },
        Rejected { "https://example.com:99999999999999999999/", "invalid URL: port out of range" },
        Rejected { "https://[::1/", "invalid URL: unclosed IPv6 address" },
        Rejected { "https://[::1::2]/", "invalid URL: invalid IPv6 address" },
        Rejected { "https://1.2.3.256/", "invalid URL: invalid IPv4 address" },
        Rejected { "https://0x100000000/", "invalid URL: invalid IPv4 address" },
        Rejected { "https://exa%00mple.com/", "invalid URL: forbidden host code point" },
        Rejected { "https://\xE2\x98\x83\xE2\x80\x8D.example/", "invalid URL: invalid domain" },
        // A NUL inside a non-ASCII domain must not cut the label short.
        Rejected { "https://\xC3\xBC%00x/", "invalid URL: forbidden host code point" },
        Rejected { "https://\xC3\xBC x/", "invalid URL: forbidden host code point" },
        Rejected { "https://xn--\xC3\xBC.com/", "invalid URL: invalid domain" },
        Rejected { "https://%FF.com/", "invalid URL: invalid domain" }));

struct Relative {
    std::string_view input;
    std::string_view href;
};

void PrintTo(Relative const& value, std::ostream* out) { *out << '"' << value.input << '"'; }

class RelativeToHostedApp : public ::testing::TestWithParam<Relative> { };

TEST_P(RelativeToHostedApp, Resolves)
{
    auto base = Url::parse("https://app.tallygrove.example/ledger/2024/index.html?year=2024#top");
    ASSERT_TRUE(base) << base.error().message;
    auto url = Url::parse(GetParam().input, &base.value());
    ASSERT_TRUE(url) << url.error().message;
    EXPECT_EQ(url.value().href(), GetParam().href);
}

INSTANTIATE_TEST_SUITE_P(References, RelativeToHostedApp,
    ::testing::Values(Relative { "", "https://app.tallygrove.example/ledger/2024/index.html?year=2024" },
        Relative { "#end", "https://app.tallygrove.example/ledger/2024/index.html?year=2024#end" },
        Relative { "?year=2025", "https://app.tallygrove.example/ledger/2024/index.html?year=2025" },
        Relative { "report.pdf", "https://app.tallygrove.example/ledger/2024/report.pdf" },
        Relative { "../2023/", "https://app.tallygrove.example/ledger/2023/" },
        Relative { "../../../../x", "https://app.tallygrove.example/x" },
        Relative { "/api/sync", "https://app.tallygrove.example/api/sync" },
        Relative { "\\api\\sync", "https://app.tallygrove.example/api/sync" },
        Relative { "//cdn.example/lib.js", "https://cdn.example/lib.js" },
        Relative { "https:other", "https://app.tallygrove.example/ledger/2024/other" },
        Relative { "http:other", "http://other/" },
        Relative { "mailto:help@tallygrove.example", "mailto:help@tallygrove.example" }));

// Parsing an href again must give the same href; any difference means the
// serialiser wrote something the parser reads differently. Random strings
// over the characters that steer the parser also show that no input makes
// parse() misbehave.
TEST(UrlRoundTrip, HrefReparsesToItself)
{
    static constexpr std::string_view pieces[] = { "http:", "https:", "file:", "sc:", "blob:", "/", "//", "\\", "?",
        "#", ":", "@", ".", "..", "%2e", "%", "[", "]", "::1", "a", "B", "1", "0x", " ", "\t", "C|", "localhost",
        "xn--", "\xC3\xA9", "\xFF", "%41", "-", "\x01", "'" };
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(1, 12);
    int parsed = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string input;
        for (int i = length(random); i > 0; --i)
            input += pieces[pick(random)];
        auto url = Url::parse(input);
        if (!url) {
            EXPECT_EQ(url.error().message.rfind("invalid URL: ", 0), 0u) << url.error().message;
            continue;
        }
        ++parsed;
        auto again = Url::parse(url.value().href());
        ASSERT_TRUE(again) << "input \"" << input << "\" href \"" << url.value().href() << "\": " << again.error().message;
        EXPECT_EQ(again.value().href(), url.value().href()) << "input \"" << input << "\"";
    }
    // Guards against the generator drifting into inputs that never parse.
    EXPECT_GT(parsed, 1000);
}

}
}
