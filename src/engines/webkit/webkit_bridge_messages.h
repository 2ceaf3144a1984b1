#pragma once

// The bridge's message channel on the view's side: our web-process extension
// gathers the small requests a page makes during one turn of its main loop
// and sends them as one user message to the view; their answers go back
// together as the message's reply, each with the request's place in the
// batch.

#include "shell/engine.h"
#include "engines/webkit/webkit_pending_replies.h"

#include <webkit2/webkit2.h>

namespace tallygrove::shell {

inline constexpr char bridge_requests_message[] = "tallygrove.bridge.requests";
inline constexpr char bridge_answers_message[] = "tallygrove.bridge.answers";
// A page's own request to the bridge's scheme without the key, which our
// extension stopped before it left the page's process.
inline constexpr char bridge_dropped_message[] = "tallygrove.bridge.dropped";

class BridgeMessageLink {
public:
    BridgeMessageLink(WebKitWebView* view, ViewIdentity identity, BridgeEndpoint& bridge);
    ~BridgeMessageLink();
    BridgeMessageLink(BridgeMessageLink const&) = delete;
    BridgeMessageLink& operator=(BridgeMessageLink const&) = delete;

private:
    static gboolean on_message(WebKitWebView*, WebKitUserMessage* message, gpointer self);
    bool take(WebKitUserMessage* message);
    BridgeCall call_of(char const* key, std::string name, char const* origin, char const* arguments) const;

    WebKitWebView* m_view;
    ViewIdentity m_identity;
    BridgeEndpoint& m_bridge;
    std::shared_ptr<PendingReplies<WebKitUserMessage>> m_waiting;
    gulong m_handler { 0 };
};

}
