#pragma once

// Our module inside each of the engine's web processes. It gives every frame
// the page bridge, `window.__TALLYGROVE_BRIDGE__.invoke(name, args)`, as a
// native function, so that nothing the page's scripts can replace stands
// between a call and the key: the key stays in this module and, for the
// protocol channel, in an isolated script world that the page cannot reach.
//
// It runs in a process that is not instrumented by the sanitizers and links
// none of the program's own libraries; it only carries requests, and every
// decision about them is taken in the program.

#include <jsc/jsc.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <webkit2/webkit-web-extension.h>

namespace tallygrove::bridge_extension {

struct BridgeSettings {
    std::string key;
    std::string protocol_address;
    // The scheme of the protocol address.
    std::string protocol_scheme;
    gsize message_limit { 0 };
    // Longer names are refused here, with this text.
    gsize name_limit { 0 };
    std::string name_refusal;
    // Hosts that no load of a page may reach: only the shell answers for them.
    std::vector<std::string> reserved_hosts;
};

// Set once, when the module is initialised; lives as long as the process.
BridgeSettings const& settings();
WebKitScriptWorld* isolated_world();

// Which frame a bridge function belongs to; held weakly, since the function
// may outlive the frame's document. The function is made anew for each
// document, so the document's origin is read once, when the function is
// made, and not on every call: reading it costs a script evaluation. A
// function kept by another script after its frame moved on to a new
// document sends nothing at all, on either channel.
struct FrameBinding {
    GWeakRef frame;
    GWeakRef page;
    std::string origin;
    // How many of the document's calls wait for their answers; shared with
    // the calls, which may outlive the function.
    std::shared_ptr<std::size_t> waiting { std::make_shared<std::size_t>(0) };
};

// The promise handed to the page, and how to settle it. Settling consumes
// it; letting it go unsettled (a dropped request) just frees it. It counts
// among its document's waiting calls for as long as it lives.
struct PendingCall {
    explicit PendingCall(std::shared_ptr<std::size_t> waiting);
    ~PendingCall();
    PendingCall(PendingCall const&) = delete;
    PendingCall& operator=(PendingCall const&) = delete;
    JSCValue* resolve { nullptr };
    JSCValue* reject { nullptr };
    void settle_with_json(char const* json_text);
    // The text may hold NUL characters, which the page gets as they are.
    void refuse(std::string const& text);

private:
    std::shared_ptr<std::size_t> m_waiting;
    // Calls `settle` with `value`, which it takes over, and lets both go.
    void finish(JSCValue* settle, JSCValue* value);
};

// The document's origin, read in the isolated world, where the page cannot
// have replaced `self.origin`; "null" for an opaque origin.
std::string frame_origin(WebKitFrame* frame);

// Watches every load of the page before it leaves this process, and stops
// those that only the shell may answer for.
void guard_requests(WebKitWebPage* page);

// The ticket that lets one of our own requests to the bridge's scheme pass
// the guard, good until it is closed; nothing when no random bytes could be
// drawn for it. The address to send that request to carries it.
std::optional<std::string> open_ticket();
std::string ticketed_address(std::string const& ticket);
void close_ticket(std::string const& ticket);

// Installs the bridge object in the page's world of `frame`.
void install_bridge(WebKitFrame* frame, WebKitWebPage* page);

// The two ways a request travels to the program. A message waits for the
// end of the main loop's turn, to go together with the page's other
// requests of that turn.
void send_as_message(WebKitWebPage* page, PendingCall* call, std::string const& name, std::string const& origin,
    std::string const& arguments_json);
// Takes `body` over, and lets go of it as soon as the engine has its copy.
void send_over_protocol(WebKitFrame* frame, PendingCall* call, std::string const& name, GBytes* body, bool binary);

}
