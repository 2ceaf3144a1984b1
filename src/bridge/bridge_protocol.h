#pragma once

// The bridge's protocol channel, apart from the engine: a request to our URI
// scheme, as method, headers and body, becomes a bridge call, and its answer
// becomes a response. The key rides in a request header: a header is never
// part of an address, so it stays out of anything that records addresses,
// and a page's own fetch cannot send it without the engine asking first
// (the preflight), which this channel answers without looking at any key.

#include "bridge/bridge_endpoint.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tallygrove::shell {

inline constexpr char bridge_scheme[] = "tallygrove-bridge";
inline constexpr char bridge_protocol_address[] = "tallygrove-bridge://localhost/invoke";
inline constexpr char bridge_key_header[] = "Tallygrove-Bridge-Key";
inline constexpr char bridge_command_header[] = "Tallygrove-Bridge-Command";

// How a request's body is read: only once its key has been found right, so
// that nothing a keyless request sends is ever taken in.
enum class BodyRead { Whole, TooLarge, Failed };
using BodyReader = std::function<BodyRead(std::string& body)>;

struct ProtocolRequest {
    std::string method;
    // Names in lower case; a value as the raw bytes that came.
    std::map<std::string, std::string> headers;
    // The body when it came with the request; otherwise `read_body` fills it,
    // and only once the call is dispatched.
    std::string body;
    BodyReader read_body;
    std::string window_label;
    std::string view_label;
};

struct ProtocolResponse {
    unsigned status { 200 };
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// Answered on the loop thread, at most once.
using ProtocolRespond = std::function<void(ProtocolResponse)>;

enum class ProtocolStart {
    // `respond` has been or will be called.
    Answering,
    // A wrong key: finish the request at once with a transport error.
    Dropped,
};

// Loop thread only. A preflight is answered without a key; for every other
// request the key is the first thing looked at, and a wrong one ends the
// request before its method, its other headers or its body are.
ProtocolStart handle_protocol_request(ProtocolRequest request, BridgeEndpoint& endpoint, ProtocolRespond respond);

// The command name as the page's side sends it: percent-encoded UTF-8.
std::optional<std::string> percent_decode(std::string_view text);

}
