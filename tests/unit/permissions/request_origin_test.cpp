// The three rules that make a request the program's own, fed with raw
// addresses as pages and Origin headers spell them.

#include "permissions/request_origin.h"
#include "verdict_printing.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

namespace tallygrove::permissions {
namespace {

struct OriginCase {
    // The front-end address; nullopt configures none.
    std::optional<std::string_view> frontend;
    std::string_view raw;
    OriginKind kind;
    std::string_view address;
};

void PrintTo(OriginCase const& value, std::ostream* out)
{
    *out << '"' << value.raw << "\" with front end " << (value.frontend ? *value.frontend : "(none)");
}

class OriginRulesTable : public ::testing::TestWithParam<OriginCase> { };

TEST_P(OriginRulesTable, ClassifiesTheNormalisedAddress)
{
    auto const& expected = GetParam();
    OriginRules rules;
    rules.custom_protocols = { "bridge", "Media" };
    if (expected.frontend) {
        auto frontend = Url::parse(*expected.frontend);
        ASSERT_TRUE(frontend) << frontend.error().message;
        rules.frontend_address = std::move(frontend).value();
    }
    auto const origin = classify_origin(expected.raw, rules);
    EXPECT_EQ(origin.kind, expected.kind);
    EXPECT_EQ(origin.address, expected.address);
}

constexpr auto Own = OriginKind::Own;
constexpr auto Remote = OriginKind::Remote;
constexpr std::string_view local_443 = "https://localhost/";
constexpr std::string_view local_8443 = "https://localhost:8443/";

// The front end itself, by scheme, host and port: a spelled-out default
// port is the same origin, anything else about the three is another.
INSTANTIATE_TEST_SUITE_P(FrontEnd, OriginRulesTable,
    ::testing::Values(OriginCase { local_443, "https://localhost", Own, "https://localhost" },
        OriginCase { local_443, "https://localhost:443", Own, "https://localhost" },
        OriginCase { local_443, "https://localhost:443/deep/page?q=1#top", Own, "https://localhost" },
        OriginCase { local_443, "https://localhost:8443", Remote, "https://localhost:8443" },
        OriginCase { local_8443, "https://localhost:8443", Own, "https://localhost:8443" },
        OriginCase { local_8443, "https://localhost:443", Remote, "https://localhost" },
        OriginCase { local_8443, "https://localhost", Remote, "https://localhost" },
        OriginCase { local_8443, "https://localhost:08443/", Own, "https://localhost:8443" },
        OriginCase { local_8443, "http://localhost:8443", Remote, "http://localhost:8443" },
        OriginCase { local_443, "http://localhost", Remote, "http://localhost" },
        OriginCase { local_443, "http://localhost:443", Remote, "http://localhost:443" },
        OriginCase { local_443, "wss://localhost", Remote, "wss://localhost" },
        OriginCase { local_8443, "https://app.localhost:8443", Remote, "https://app.localhost:8443" },
        OriginCase { local_8443, "https://localhost.:8443", Remote, "https://localhost.:8443" },
        OriginCase { local_8443, "HTTPS://LOCALHOST:8443", Own, "https://localhost:8443" },
        OriginCase { local_8443, "hTtPs://LocalHost:8443/", Own, "https://localhost:8443" },
        OriginCase { local_8443, "https://user:secret@localhost:8443", Own, "https://localhost:8443" },
        OriginCase { "https://app.tallygrove.example/", "https://app.tallygrove.example", Own,
            "https://app.tallygrove.example" },
        OriginCase { "https://app.tallygrove.example/", "https://eu.app.tallygrove.example", Remote,
            "https://eu.app.tallygrove.example" },
        OriginCase { "https://app.tallygrove.example/", "https://tallygrove.example", Remote,
            "https://tallygrove.example" },
        OriginCase { "https://app.tallygrove.example/", "https://app.tallygrove.example.evil.test", Remote,
            "https://app.tallygrove.example.evil.test" },
        // A ws or wss front end is the only way those schemes are own.
        OriginCase { "wss://localhost:8443/", "wss://localhost:8443", Own, "wss://localhost:8443" },
        OriginCase { "wss://localhost:8443/", "https://localhost:8443", Remote, "https://localhost:8443" },
        OriginCase { "ws://localhost/", "ws://localhost:80", Own, "ws://localhost" }));

INSTANTIATE_TEST_SUITE_P(InternationalAndNumericHosts, OriginRulesTable,
    ::testing::Values(OriginCase { "https://b\xC3\xBC" "cher.example/", "https://xn--bcher-kva.example", Own,
                          "https://xn--bcher-kva.example" },
        OriginCase { "https://xn--bcher-kva.example/", "https://B\xC3\x9C" "CHER.example:443", Own,
            "https://xn--bcher-kva.example" },
        OriginCase { "https://b\xC3\xBC" "cher.example/", "https://bucher.example", Remote, "https://bucher.example" },
        OriginCase { "http://127.0.0.1:8080/", "http://0x7f.1:8080", Own, "http://127.0.0.1:8080" },
        OriginCase { "http://127.0.0.1:8080/", "http://127.1:8080", Own, "http://127.0.0.1:8080" },
        OriginCase { "http://127.0.0.1:8080/", "http://2130706433:8080", Own, "http://127.0.0.1:8080" },
        OriginCase { "http://127.0.0.1:8080/", "http://0177.0.0.1:8080", Own, "http://127.0.0.1:8080" },
        OriginCase { "http://127.1:8080/", "http://127.0.0.1:8080", Own, "http://127.0.0.1:8080" },
        OriginCase { "http://127.0.0.1:8080/", "http://127.0.0.2:8080", Remote, "http://127.0.0.2:8080" },
        OriginCase { "http://127.0.0.1:8080/", "https://127.0.0.1:8080", Remote, "https://127.0.0.1:8080" },
        OriginCase { "https://[::1]:8443/", "https://[0:0:0:0:0:0:0:1]:8443", Own, "https://[::1]:8443" }));

// Nothing without a tuple origin of its own scheme is ever own: blob: keeps
// its inner origin as the address but stays remote.
INSTANTIATE_TEST_SUITE_P(OpaqueAndOtherSchemes, OriginRulesTable,
    ::testing::Values(OriginCase { local_8443, "null", Remote, "null" },
        OriginCase { local_8443, "", Remote, "null" },
        OriginCase { local_8443, "not an address", Remote, "null" },
        OriginCase { local_8443, "https://exa mple.test", Remote, "null" },
        OriginCase { local_8443, "https://localhost:99999", Remote, "null" },
        OriginCase { local_8443, "data:text/html,<p>hi</p>", Remote, "null" },
        OriginCase { local_8443, "blob:https://localhost:8443/6d1c1a0e-30c4-4b43-9f44-0d1d5f5fd1f1", Remote,
            "https://localhost:8443" },
        OriginCase { local_8443, "blob:null/6d1c1a0e-30c4-4b43-9f44-0d1d5f5fd1f1", Remote, "null" },
        OriginCase { local_8443, "file:///home/user/page.html", Remote, "null" },
        OriginCase { local_8443, "about:blank", Remote, "null" },
        OriginCase { local_8443, "javascript:alert(1)", Remote, "null" },
        OriginCase { local_8443, "ftp://localhost:8443", Remote, "ftp://localhost:8443" },
        OriginCase { local_8443, "bridge://localhost", Remote, "null" },
        OriginCase { local_8443, "tallygrove://localhost", Remote, "null" },
        // An opaque front end makes nothing own by the front-end rule.
        OriginCase { "data:text/html,x", "https://localhost:8443", Remote, "https://localhost:8443" }));

// The internal asset address: its scheme follows the request's (https or
// else http), its port plays no part, and ws/wss never meet it.
INSTANTIATE_TEST_SUITE_P(InternalAssetAddress, OriginRulesTable,
    ::testing::Values(OriginCase { local_8443, "http://tallygrove.localhost", Own, "http://tallygrove.localhost" },
        OriginCase { local_8443, "https://tallygrove.localhost", Own, "https://tallygrove.localhost" },
        OriginCase { local_8443, "https://tallygrove.localhost:9000", Own, "https://tallygrove.localhost:9000" },
        OriginCase { local_8443, "HTTP://TallyGrove.LocalHost/", Own, "http://tallygrove.localhost" },
        OriginCase { local_8443, "ws://tallygrove.localhost", Remote, "ws://tallygrove.localhost" },
        OriginCase { local_8443, "wss://tallygrove.localhost", Remote, "wss://tallygrove.localhost" },
        OriginCase { local_8443, "https://x.tallygrove.localhost", Remote, "https://x.tallygrove.localhost" },
        OriginCase { local_8443, "https://tallygrove.localhost.", Remote, "https://tallygrove.localhost." },
        OriginCase { local_8443, "https://tallygrove.localhost.example", Remote,
            "https://tallygrove.localhost.example" },
        // Without a front end the internal asset address is the only own place.
        OriginCase { std::nullopt, "https://tallygrove.localhost", Own, "https://tallygrove.localhost" },
        OriginCase { std::nullopt, "http://tallygrove.localhost:8080", Own, "http://tallygrove.localhost:8080" },
        OriginCase { std::nullopt, "https://localhost:8443", Remote, "https://localhost:8443" },
        OriginCase { std::nullopt, "wss://tallygrove.localhost", Remote, "wss://tallygrove.localhost" }));

// "NAME.localhost" for the registered protocols "bridge" and "Media".
INSTANTIATE_TEST_SUITE_P(CustomProtocols, OriginRulesTable,
    ::testing::Values(OriginCase { local_8443, "http://bridge.localhost", Own, "http://bridge.localhost" },
        OriginCase { local_8443, "https://bridge.localhost", Own, "https://bridge.localhost" },
        OriginCase { local_8443, "https://BRIDGE.localhost:1234", Own, "https://bridge.localhost:1234" },
        OriginCase { local_8443, "https://media.localhost", Own, "https://media.localhost" },
        OriginCase { local_8443, "ws://bridge.localhost", Remote, "ws://bridge.localhost" },
        OriginCase { local_8443, "wss://bridge.localhost", Remote, "wss://bridge.localhost" },
        OriginCase { local_8443, "https://other.localhost", Remote, "https://other.localhost" },
        OriginCase { local_8443, "https://x.bridge.localhost", Remote, "https://x.bridge.localhost" },
        OriginCase { local_8443, "https://bridgex.localhost", Remote, "https://bridgex.localhost" },
        OriginCase { local_8443, "https://bridge.localhost.example", Remote, "https://bridge.localhost.example" },
        OriginCase { local_8443, "https://bridge.example", Remote, "https://bridge.example" },
        OriginCase { local_8443, "https://.localhost", Remote, "https://.localhost" }));

TEST(ClassifyOrigin, NoCustomProtocolsMeansNoNameLocalhostIsOwn)
{
    OriginRules const rules { Url::parse("https://localhost:8443/").value(), {} };
    EXPECT_EQ(classify_origin("https://bridge.localhost", rules).kind, OriginKind::Remote);
    EXPECT_EQ(classify_origin("https://tallygrove.localhost", rules).kind, OriginKind::Own);
}

}
}
