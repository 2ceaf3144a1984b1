// One request from its key to its verdict: the key first, then an origin
// that cannot be read, then the origin rules and the decision.

#include "config/permission_grants.h"
#include "permissions/bridge_request.h"
#include "verdict_printing.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

namespace tallygrove::permissions {
namespace {

using State = OfferedOrigin::State;

Verdict refused(std::string text) { return Refusal { std::move(text) }; }
Verdict operation(std::string full_name) { return Dispatch { Dispatch::Target::Operation, std::move(full_name) }; }
Verdict channel_fetch() { return Dispatch { Dispatch::Target::ChannelFetch, std::string(channel_fetch_operation) }; }

// The world a request is judged in: a key, the stand-in's address as the
// front end, and a lookup that counts how often it was asked.
class Judging : public ::testing::Test {
protected:
    BridgeKey const key = BridgeKey::from_bytes({ 7, 7, 7, 7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 });
    OriginRules const origins { Url::parse("https://localhost:8443/").value(), { "bridge" } };
    GrantCheck const empty { PermissionGrant {} };
    GrantCheck const permissive { permission_grant_for(GrantKind::Permissive) };
    int lookups = 0;

    BridgeRules rules(GrantCheck const& grant)
    {
        return { key, origins, grant, [this](std::string_view full_name) {
                    ++lookups;
                    return full_name == "plugin:window|set_title";
                } };
    }

    BridgeRequest request(BridgeChannel channel, std::string name, OfferedOrigin origin)
    {
        return { channel, key.text(), std::move(name), std::move(origin), "main", "main" };
    }
};

TEST_F(Judging, WrongKeyIsDroppedBeforeAnythingElseIsRead)
{
    std::string wrong = key.text();
    wrong.back() = wrong.back() == '0' ? '1' : '0';
    for (auto const& offered : { wrong, std::string {}, key.text().substr(1), key.text() + " " }) {
        for (auto const channel : { BridgeChannel::Message, BridgeChannel::Protocol }) {
            for (auto const& origin : { OfferedOrigin { State::Missing, "" }, OfferedOrigin { State::NotText, "" },
                     OfferedOrigin { State::Present, "https://localhost:8443" } }) {
                for (auto const& name : { std::string("plugin:window|set_title"), std::string(channel_fetch_operation) }) {
                    auto offer = request(channel, name, origin);
                    offer.key = offered;
                    EXPECT_EQ(judge(offer, rules(permissive)), Verdict { Dropped {} }) << '"' << offered << "\" " << name;
                }
            }
        }
    }
    EXPECT_EQ(lookups, 0);
}

struct UnreadableOrigin {
    BridgeChannel channel;
    OfferedOrigin origin;
    std::string_view text;
};

void PrintTo(UnreadableOrigin const& value, std::ostream* out)
{
    *out << (value.channel == BridgeChannel::Protocol ? "protocol " : "message ") << '"' << value.origin.text << '"';
}

class UnreadableOrigins : public Judging, public ::testing::WithParamInterface<UnreadableOrigin> { };

// Refused before any grant is asked: even the channel fetch, and even with
// a grant that would let the operation through.
TEST_P(UnreadableOrigins, AreRefusedBeforeTheGrant)
{
    auto const& expected = GetParam();
    for (auto const& name : { std::string("plugin:window|set_title"), std::string(channel_fetch_operation) }) {
        for (auto const* grant : { &empty, &permissive }) {
            EXPECT_EQ(judge(request(expected.channel, name, expected.origin), rules(*grant)),
                refused(std::string(expected.text)))
                << name;
        }
    }
    EXPECT_EQ(lookups, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, UnreadableOrigins,
    ::testing::Values(UnreadableOrigin { BridgeChannel::Protocol, { State::Missing, "" }, "missing Origin header" },
        UnreadableOrigin { BridgeChannel::Protocol, { State::NotText, "\xFF" }, "Origin header value must be a string" },
        UnreadableOrigin { BridgeChannel::Protocol, { State::Present, "null" }, "Origin header is not a valid URL" },
        UnreadableOrigin { BridgeChannel::Protocol, { State::Present, "" }, "Origin header is not a valid URL" },
        UnreadableOrigin { BridgeChannel::Protocol, { State::Present, "https://exa mple.test" },
            "Origin header is not a valid URL" },
        UnreadableOrigin { BridgeChannel::Message, { State::Missing, "" }, "missing Origin header" },
        UnreadableOrigin { BridgeChannel::Message, { State::NotText, "" }, "Origin header value must be a string" }));

TEST_F(Judging, MessageChannelTakesAnOpaqueDocumentAsRemote)
{
    OfferedOrigin const null_origin { State::Present, "null" };
    EXPECT_EQ(judge(request(BridgeChannel::Message, "plugin:window|set_title", null_origin), rules(permissive)),
        refused("Command plugin:window|set_title not allowed by ACL"));
    EXPECT_EQ(judge(request(BridgeChannel::Message, "greet", null_origin), rules(empty)),
        refused("Command greet not allowed by ACL"));
    EXPECT_EQ(judge(request(BridgeChannel::Message, "greet", { State::Present, "not an address" }), rules(empty)),
        refused("Command greet not allowed by ACL"));
    EXPECT_EQ(judge(request(BridgeChannel::Message, std::string(channel_fetch_operation), null_origin), rules(empty)),
        channel_fetch());
}

TEST_F(Judging, RightKeyOwnPageAndPermissiveGrantDispatch)
{
    for (auto const channel : { BridgeChannel::Message, BridgeChannel::Protocol }) {
        auto const own = request(channel, "plugin:window|set_title", { State::Present, "https://localhost:8443" });
        EXPECT_EQ(judge(own, rules(permissive)),
            operation("plugin:window|set_title"));
        EXPECT_EQ(judge(own, rules(empty)), refused("Command plugin:window|set_title not allowed by ACL"));
        // Granted, but no module offers it here.
        auto const unoffered = request(channel, "plugin:window|start_dragging", { State::Present, "https://localhost:8443" });
        EXPECT_EQ(judge(unoffered, rules(permissive)), refused("Command start_dragging not found"));
        auto const remote = request(channel, "plugin:window|set_title", { State::Present, "https://localhost:9443" });
        EXPECT_EQ(judge(remote, rules(permissive)),
            refused("Command plugin:window|set_title not allowed by ACL"));
    }
}

TEST_F(Judging, ApplicationCommandsByOrigin)
{
    auto const own = request(BridgeChannel::Protocol, "greet", { State::Present, "https://localhost:8443" });
    auto const remote = request(BridgeChannel::Protocol, "greet", { State::Present, "https://stranger.test" });
    EXPECT_EQ(judge(own, rules(empty)), refused("Command greet not found"));
    EXPECT_EQ(judge(remote, rules(empty)), refused("Command greet not allowed by ACL"));
}

struct HeaderValue {
    std::string_view bytes;
    bool text;
};

void PrintTo(HeaderValue const& value, std::ostream* out)
{
    constexpr char hex[] = "0123456789ABCDEF";
    for (unsigned char c : value.bytes) {
        if (c >= 0x20 && c < 0x7F)
            *out << static_cast<char>(c);
        else
            *out << "\\x" << hex[c >> 4] << hex[c & 0xF];
    }
}

class HeaderValues : public ::testing::TestWithParam<HeaderValue> { };

TEST_P(HeaderValues, AreTextWhenValidUtf8WithoutControls)
{
    EXPECT_EQ(is_text_header_value(GetParam().bytes), GetParam().text);
}

using namespace std::string_view_literals;

INSTANTIATE_TEST_SUITE_P(Table, HeaderValues,
    ::testing::Values(HeaderValue { "", true }, HeaderValue { "https://localhost:8443", true },
        HeaderValue { "null", true }, HeaderValue { "a\tb", true }, HeaderValue { "caf\xC3\xA9", true },
        HeaderValue { "\xE2\x82\xAC", true }, HeaderValue { "\xF0\x9F\x98\x80", true },
        HeaderValue { "\xEF\xBF\xBF", true }, HeaderValue { "\xF4\x8F\xBF\xBF", true },
        HeaderValue { "\xC2\xA0", true },
        // Control characters: C0 but tab, DEL, and C1.
        HeaderValue { "a\nb", false }, HeaderValue { "a\rb", false }, HeaderValue { "a\0b"sv, false },
        HeaderValue { "\x1F", false }, HeaderValue { "\x7F", false }, HeaderValue { "\xC2\x80", false },
        HeaderValue { "\xC2\x85", false }, HeaderValue { "\xC2\x9F", false },
        // Not UTF-8: stray and missing continuation bytes, overlong forms,
        // surrogates, values past U+10FFFF, bytes that never occur.
        HeaderValue { "\x80", false }, HeaderValue { "\xC3", false }, HeaderValue { "\xE2\x82", false },
        HeaderValue { "\xE2\x82" "a", false }, HeaderValue { "\xC0\xAF", false }, HeaderValue { "\xC1\xBF", false },
        HeaderValue { "\xE0\x80\xAF", false }, HeaderValue { "\xF0\x80\x80\xAF", false },
        HeaderValue { "\xED\xA0\x80", false }, HeaderValue { "\xED\xBF\xBF", false },
        HeaderValue { "\xF4\x90\x80\x80", false }, HeaderValue { "\xF5\x80\x80\x80", false },
        HeaderValue { "\xFF", false }, HeaderValue { "\xFE", false }));

}
}

namespace tallygrove::permissions {
namespace {

// A name is judged whole, NUL characters included, and only up to its bound:
// a longer one is refused before its origin or any grant is looked at, even
// with an origin that cannot be read.
TEST_F(Judging, NamesAreWholeAndBounded)
{
    using namespace std::string_literals;
    struct Row {
        std::string name;
        OfferedOrigin origin;
        Verdict verdict;
    };
    OfferedOrigin const hosted { State::Present, "https://localhost:8443" };
    OfferedOrigin const other { State::Present, "https://localhost:8444" };
    Row const rows[] = {
        { "greet\0tail"s, hosted, refused("Command greet\0tail not found"s) },
        { "\0greet"s, other, refused("Command \0greet not allowed by ACL"s) },
        { "plugin:window|set_title\0x"s, hosted, refused("Command plugin:window|set_title\0x not allowed by ACL"s) },
        { "plugin:bridge|fetch_channel_data\0"s, hosted, refused("Command plugin:bridge|fetch_channel_data\0 not allowed by ACL"s) },
        { std::string(longest_operation_name, 'n'), hosted,
            refused("Command " + std::string(longest_operation_name, 'n') + " not found") },
        { std::string(longest_operation_name + 1, 'n'), hosted, refused(operation_name_too_long) },
        { std::string(longest_operation_name + 1, 'n'), OfferedOrigin { State::Missing, "" }, refused(operation_name_too_long) },
        { "plugin:window|set_title" + std::string(longest_operation_name, 'x'), hosted, refused(operation_name_too_long) },
    };
    for (auto const& row : rows)
        EXPECT_EQ(judge(request(BridgeChannel::Message, row.name, row.origin), rules(permissive)), row.verdict)
            << row.name.size() << " bytes";
    EXPECT_EQ(lookups, 0);
}

}
}
