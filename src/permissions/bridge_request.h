#pragma once

// The whole path of one page-bridge request, from its key to the decision,
// as one function without side effects. The shell gathers the request's
// parts from the engine and acts on the verdict; everything in between is
// here, where the tests and the fuzzer reach it without an engine.

#include "permissions/bridge_decision.h"
#include "permissions/bridge_key.h"
#include "permissions/grant_check.h"
#include "permissions/request_origin.h"

#include <string>
#include <string_view>
#include <variant>

namespace tallygrove::permissions {

// The longest operation name, in bytes, that the bridge takes from a page;
// a longer one is refused with this text before anything else but the key
// is looked at. No operation's name comes near it, and it bounds what a name
// can make the program hold, since the limits on a request's size count
// arguments. Our web-process module refuses such a name in the page's own
// process already, with the same text.
inline constexpr std::size_t longest_operation_name = 1024;
inline constexpr char operation_name_too_long[] = "Command name is longer than 1024 bytes";

// How the request reached the shell: a script message from a document, or a
// fetch to the bridge's protocol, whose origin comes from its Origin header.
enum class BridgeChannel { Message, Protocol };

// The origin as the shell could read it. On the protocol channel the header
// may be absent or hold bytes that are not text; on the message channel the
// text is the sending document's address.
struct OfferedOrigin {
    enum class State { Present, Missing, NotText } state { State::Missing };
    std::string text;
};

// The parts of a request the verdict depends on; its arguments stay with
// the caller, unparsed, until an operation is dispatched.
struct BridgeRequest {
    BridgeChannel channel { BridgeChannel::Message };
    std::string key;
    std::string name;
    OfferedOrigin origin;
    std::string window_label;
    std::string view_label;
};

// A wrong or missing key: the request gets no reply of any kind.
struct Dropped {
    bool operator==(Dropped const&) const = default;
};

using Verdict = std::variant<Dropped, Refusal, Dispatch>;

struct BridgeRules {
    BridgeKey const& key;
    OriginRules const& origins;
    GrantCheck const& grant;
    OperationLookup has_operation;
};

// The key is compared first, in constant time, and a wrong key ends the
// judgement before anything else of the request is read. Then the name's
// length. Then the origin:
// one that cannot be read is refused before any grant is asked; on the
// protocol channel an Origin header that is not an address is refused too,
// while on the message channel an address that does not parse (a sandboxed
// document's "null") is simply a remote origin. Then classify and decide.
//
// An origin that is missing or not text is refused on the message channel
// as well: the shell should always know a document's address, and a request
// whose origin nobody can tell must not count as anyone's.
Verdict judge(BridgeRequest const& request, BridgeRules const& rules);

// Whether a header value counts as text: valid UTF-8 with no control
// character but tab (C0, DEL and the C1 range U+0080 to U+009F are all
// control characters). The shell uses it to tell Present from NotText.
bool is_text_header_value(std::string_view value);

}
