#include "bridge/bridge_protocol.h"

#include "permissions/bridge_request.h"

#include <algorithm>

namespace tallygrove::shell {
namespace {

std::optional<std::string> header(ProtocolRequest const& request, std::string const& lower_name)
{
    auto found = request.headers.find(lower_name);
    if (found == request.headers.end())
        return std::nullopt;
    return found->second;
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

// Every answer names the requesting origin back, so that the page's fetch
// may read it; the answer itself is the access check.
std::vector<std::pair<std::string, std::string>> cors_headers(ProtocolRequest const& request)
{
    auto origin = header(request, "origin");
    return {
        { "Access-Control-Allow-Origin",
            origin && permissions::is_text_header_value(*origin) ? *origin : std::string("*") },
        { "Vary", "Origin" },
        { "Cache-Control", "no-store" },
    };
}

ProtocolResponse preflight_answer(ProtocolRequest const& request)
{
    ProtocolResponse response { 204, cors_headers(request), {} };
    response.headers.emplace_back("Access-Control-Allow-Methods", "POST");
    response.headers.emplace_back("Access-Control-Allow-Headers",
        std::string(bridge_key_header) + ", " + bridge_command_header + ", Content-Type");
    // The engine may keep the preflight's answer for this long, sparing a
    // round trip on each request.
    response.headers.emplace_back("Access-Control-Max-Age", "600");
    return response;
}

permissions::OfferedOrigin offered_origin(ProtocolRequest const& request)
{
    using State = permissions::OfferedOrigin::State;
    auto origin = header(request, "origin");
    if (!origin)
        return { State::Missing, {} };
    if (!permissions::is_text_header_value(*origin))
        return { State::NotText, {} };
    return { State::Present, *origin };
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}

std::optional<std::string> percent_decode(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '%') {
            decoded.push_back(text[index]);
            continue;
        }
        if (index + 2 >= text.size())
            return std::nullopt;
        int high = hex_value(text[index + 1]);
        int low = hex_value(text[index + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        decoded.push_back(static_cast<char>(high * 16 + low));
        index += 2;
    }
    return decoded;
}

ProtocolStart handle_protocol_request(ProtocolRequest request, BridgeEndpoint& endpoint, ProtocolRespond respond)
{
    if (request.method == "OPTIONS") {
        respond(preflight_answer(request));
        return ProtocolStart::Answering;
    }
    if (!endpoint.accepts_key(permissions::BridgeChannel::Protocol,
            header(request, lower(bridge_key_header)).value_or("")))
        return ProtocolStart::Dropped;
    if (request.method != "POST") {
        respond({ 405, cors_headers(request), "the bridge takes POST requests only" });
        return ProtocolStart::Answering;
    }

    auto name_text = header(request, lower(bridge_command_header)).value_or("");
    BridgeCall call;
    call.request = permissions::BridgeRequest {
        .channel = permissions::BridgeChannel::Protocol,
        .key = header(request, lower(bridge_key_header)).value_or(""),
        .name = percent_decode(name_text).value_or(name_text),
        .origin = offered_origin(request),
        .window_label = request.window_label,
        .view_label = request.view_label,
    };
    auto type = header(request, "content-type").value_or("");
    call.arguments.form = lower(type).starts_with("application/octet-stream") ? BridgeArguments::Form::Binary
                                                                              : BridgeArguments::Form::Json;
    call.arguments.bytes = std::move(request.body);
    if (request.read_body) {
        // Read only if the call is dispatched: a refused request's body is
        // never copied out of the engine's buffer.
        call.arguments.read = [read_body = std::move(request.read_body)](std::string& bytes) -> Result<void> {
            switch (read_body(bytes)) {
            case BodyRead::Whole:
                return {};
            case BodyRead::TooLarge:
                return make_error("the request is too large");
            case BodyRead::Failed:
                break;
            }
            return make_error("the request's body could not be read");
        };
    }
    auto headers = cors_headers(request);
    auto accepted = endpoint.handle(std::move(call),
        [respond = std::move(respond), headers = std::move(headers)](BridgeAnswer answer) {
            ProtocolResponse response { 200, headers, std::move(answer.text) };
            if (answer.kind == BridgeAnswer::Kind::Result) {
                response.headers.emplace_back("Content-Type", "application/json");
            } else {
                response.status = 400;
                response.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
            }
            respond(std::move(response));
        });
    return accepted == BridgeAcceptance::Dropped ? ProtocolStart::Dropped : ProtocolStart::Answering;
}

}
