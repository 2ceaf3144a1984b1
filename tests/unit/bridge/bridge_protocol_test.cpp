// The protocol channel driven directly, as the engine's scheme handler
// drives it: preflights, the Origin header's three failures, wrong keys
// dropped before anything else, and how answers become responses.

#include "bridge_fixture.h"
#include "bridge/bridge_protocol.h"

#include <gtest/gtest.h>

using namespace tallygrove;
using namespace tallygrove::shell;
using namespace tallygrove::shell::testing;

namespace {

// Counts what reaches it and answers like the bridge would.
class RecordingEndpoint final : public BridgeEndpoint {
public:
    explicit RecordingEndpoint(permissions::PermissionGrant grant = {})
        : m_grant(std::move(grant))
        , m_bridge(test_key(), hosted_rules(), m_grant, m_operations, m_loop.access())
    {
        EXPECT_TRUE(register_channel_fetch(m_operations).ok());
    }
    BridgeAcceptance handle(BridgeCall call, BridgeReply reply) override
    {
        ++calls;
        last = call;
        return m_bridge.handle(std::move(call), std::move(reply));
    }
    bool accepts_key(permissions::BridgeChannel channel, std::string_view key) override
    {
        ++key_checks;
        return m_bridge.accepts_key(channel, key);
    }
    void report_dropped(permissions::BridgeChannel channel) override { m_bridge.report_dropped(channel); }
    int calls { 0 };
    int key_checks { 0 };
    std::optional<BridgeCall> last;

private:
    permissions::GrantCheck m_grant;
    PageOperationRegistry m_operations;
    FakeLoop m_loop;
    PageBridge m_bridge;
};

ProtocolRequest post(std::map<std::string, std::string> headers, std::string body = "{}")
{
    return ProtocolRequest { .method = "POST", .headers = std::move(headers), .body = std::move(body),
        .read_body = nullptr, .window_label = "main", .view_label = "main" };
}

struct Responses {
    std::vector<ProtocolResponse> seen;
    ProtocolRespond respond()
    {
        return [this](ProtocolResponse response) { seen.push_back(std::move(response)); };
    }
};

std::string header_of(ProtocolResponse const& response, std::string const& name)
{
    for (auto const& [key, value] : response.headers)
        if (key == name)
            return value;
    return "(absent)";
}

TEST(BridgeProtocol, OriginHeaderFailuresAreAnsweredWithTheirTexts)
{
    struct Row {
        char const* what;
        std::optional<std::string> origin;
        char const* text;
    };
    Row const rows[] = {
        { "missing", std::nullopt, "missing Origin header" },
        { "not text", std::string("https://\xff\xfe.example"), "Origin header value must be a string" },
        { "a control character", std::string("https://a\x01.example"), "Origin header value must be a string" },
        { "a sandboxed frame", std::string("null"), "Origin header is not a valid URL" },
        { "no address", std::string("::not a url::"), "Origin header is not a valid URL" },
    };
    for (auto const& row : rows) {
        RecordingEndpoint endpoint;
        std::map<std::string, std::string> headers { { "tallygrove-bridge-key", test_key().text() },
            { "tallygrove-bridge-command", "greet" } };
        if (row.origin)
            headers["origin"] = *row.origin;
        Responses responses;
        EXPECT_EQ(handle_protocol_request(post(headers), endpoint, responses.respond()), ProtocolStart::Answering)
            << row.what;
        ASSERT_EQ(responses.seen.size(), 1u) << row.what;
        EXPECT_EQ(responses.seen[0].status, 400u) << row.what;
        EXPECT_EQ(responses.seen[0].body, row.text) << row.what;
    }
}

TEST(BridgeProtocol, AWrongKeyIsDroppedBeforeTheOriginIsLookedAt)
{
    for (std::optional<std::string> origin : { std::optional<std::string>(), std::optional<std::string>("null"),
             std::optional<std::string>(hosted_origin) }) {
        for (std::optional<std::string> key : { std::optional<std::string>(), std::optional<std::string>("0000000000aaaaaaaaaa") }) {
            RecordingEndpoint endpoint;
            std::map<std::string, std::string> headers { { "tallygrove-bridge-command", "greet" } };
            if (origin)
                headers["origin"] = *origin;
            if (key)
                headers["tallygrove-bridge-key"] = *key;
            Responses responses;
            EXPECT_EQ(handle_protocol_request(post(headers), endpoint, responses.respond()), ProtocolStart::Dropped);
            EXPECT_TRUE(responses.seen.empty());
        }
    }
}

TEST(BridgeProtocol, PreflightsAreAnsweredWithoutAKey)
{
    RecordingEndpoint endpoint;
    Responses responses;
    ProtocolRequest preflight;
    preflight.method = "OPTIONS";
    preflight.headers = { { "origin", hosted_origin } };
    EXPECT_EQ(handle_protocol_request(preflight, endpoint, responses.respond()), ProtocolStart::Answering);
    EXPECT_EQ(endpoint.calls, 0);
    ASSERT_EQ(responses.seen.size(), 1u);
    EXPECT_EQ(responses.seen[0].status, 204u);
    EXPECT_EQ(header_of(responses.seen[0], "Access-Control-Allow-Origin"), hosted_origin);
    auto allowed = header_of(responses.seen[0], "Access-Control-Allow-Headers");
    EXPECT_NE(allowed.find("Tallygrove-Bridge-Key"), std::string::npos);
    EXPECT_NE(allowed.find("Tallygrove-Bridge-Command"), std::string::npos);
}

TEST(BridgeProtocol, RequestsBecomeCallsAndAnswersBecomeResponses)
{
    RecordingEndpoint endpoint;
    Responses responses;
    auto request = post({ { "origin", "https://localhost:443" }, { "tallygrove-bridge-key", test_key().text() },
                            { "tallygrove-bridge-command", "plugin%3Awindow%7Cset_title" },
                            { "content-type", "application/octet-stream" } },
        std::string("\0\1", 2));
    EXPECT_EQ(handle_protocol_request(request, endpoint, responses.respond()), ProtocolStart::Answering);
    ASSERT_TRUE(endpoint.last);
    EXPECT_EQ(endpoint.last->request.name, "plugin:window|set_title");
    EXPECT_EQ(endpoint.last->request.channel, permissions::BridgeChannel::Protocol);
    EXPECT_EQ(endpoint.last->arguments.form, BridgeArguments::Form::Binary);
    EXPECT_EQ(endpoint.last->arguments.bytes, std::string("\0\1", 2));
    ASSERT_EQ(responses.seen.size(), 1u);
    EXPECT_EQ(responses.seen[0].status, 400u);
    EXPECT_EQ(responses.seen[0].body, "Command plugin:window|set_title not allowed by ACL");
    EXPECT_EQ(header_of(responses.seen[0], "Access-Control-Allow-Origin"), "https://localhost:443");
}

TEST(BridgeProtocol, OtherMethodsAreRefusedOnlyWithTheKey)
{
    struct Row {
        char const* method;
        bool with_key;
        ProtocolStart start;
        std::size_t answers;
    };
    // Without the key a request learns nothing, not even that its method is wrong.
    Row const rows[] = {
        { "GET", true, ProtocolStart::Answering, 1 },
        { "PUT", true, ProtocolStart::Answering, 1 },
        { "GET", false, ProtocolStart::Dropped, 0 },
        { "PUT", false, ProtocolStart::Dropped, 0 },
    };
    for (auto const& row : rows) {
        RecordingEndpoint endpoint;
        Responses responses;
        ProtocolRequest request;
        request.method = row.method;
        if (row.with_key)
            request.headers = { { "tallygrove-bridge-key", test_key().text() } };
        EXPECT_EQ(handle_protocol_request(request, endpoint, responses.respond()), row.start) << row.method;
        EXPECT_EQ(endpoint.calls, 0);
        ASSERT_EQ(responses.seen.size(), row.answers) << row.method;
        if (row.answers > 0) {
            EXPECT_EQ(responses.seen[0].status, 405u);
        }
    }
}

TEST(BridgeProtocol, TheBodyIsReadOnlyForADispatchedCall)
{
    struct Row {
        char const* what;
        std::optional<std::string> key;
        char const* name;
        BodyRead read;
        ProtocolStart start;
        int reads;
        std::optional<std::string> body;
    };
    constexpr char fetch[] = "plugin%3Abridge%7Cfetch_channel_data";
    Row const rows[] = {
        { "no key", std::nullopt, fetch, BodyRead::Whole, ProtocolStart::Dropped, 0, std::nullopt },
        { "a wrong key", std::string("0000000000aaaaaaaaaa"), fetch, BodyRead::Whole, ProtocolStart::Dropped, 0,
            std::nullopt },
        { "refused", test_key().text(), "greet", BodyRead::Whole, ProtocolStart::Answering, 0,
            std::string("Command greet not found") },
        { "dispatched", test_key().text(), fetch, BodyRead::Whole, ProtocolStart::Answering, 1,
            std::string("channel 3 has no data queued") },
        { "too large", test_key().text(), fetch, BodyRead::TooLarge, ProtocolStart::Answering, 1,
            std::string("the request is too large") },
        { "unreadable", test_key().text(), fetch, BodyRead::Failed, ProtocolStart::Answering, 1,
            std::string("the request's body could not be read") },
    };
    for (auto const& row : rows) {
        RecordingEndpoint endpoint;
        Responses responses;
        std::map<std::string, std::string> headers { { "tallygrove-bridge-command", row.name },
            { "origin", hosted_origin } };
        if (row.key)
            headers["tallygrove-bridge-key"] = *row.key;
        auto request = post(headers, {});
        int reads = 0;
        request.read_body = [&](std::string& body) {
            ++reads;
            body = R"({"id":3})";
            return row.read;
        };
        EXPECT_EQ(handle_protocol_request(request, endpoint, responses.respond()), row.start) << row.what;
        EXPECT_EQ(reads, row.reads) << row.what;
        ASSERT_EQ(responses.seen.size(), row.body ? 1u : 0u) << row.what;
        if (row.body) {
            EXPECT_EQ(responses.seen[0].status, 400u) << row.what;
            EXPECT_EQ(responses.seen[0].body, *row.body) << row.what;
        }
    }
}

TEST(BridgeProtocol, PercentDecoding)
{
    EXPECT_EQ(percent_decode("plugin%3Awindow%7Cset_title"), "plugin:window|set_title");
    EXPECT_EQ(percent_decode("gr%C3%BC%C3%9F"), "gr\xC3\xBC\xC3\x9F");
    EXPECT_EQ(percent_decode("plain"), "plain");
    EXPECT_EQ(percent_decode("bad%2"), std::nullopt);
    EXPECT_EQ(percent_decode("bad%zz"), std::nullopt);
    EXPECT_EQ(percent_decode("%"), std::nullopt);
}

}
