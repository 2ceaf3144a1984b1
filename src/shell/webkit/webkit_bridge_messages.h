#pragma once

// The bridge's message channel on the view's side: our web-process extension
// sends each small request of a page as a user message to the view, and the
// answer goes back as the message's reply.

#include "shell/gtk/engine.h"
#include "shell/webkit/webkit_pending_replies.h"

#include <webkit2/webkit2.h>

namespace tallygrove::shell {

inline constexpr char bridge_request_message[] = "tallygrove.bridge.request";
inline constexpr char bridge_answer_message[] = "tallygrove.bridge.answer";

class BridgeMessageLink {
public:
    BridgeMessageLink(WebKitWebView* view, ViewIdentity identity, BridgeEndpoint& bridge);
    ~BridgeMessageLink();
    BridgeMessageLink(BridgeMessageLink const&) = delete;
    BridgeMessageLink& operator=(BridgeMessageLink const&) = delete;

private:
    static gboolean on_message(WebKitWebView*, WebKitUserMessage* message, gpointer self);
    bool take(WebKitUserMessage* message);

    WebKitWebView* m_view;
    ViewIdentity m_identity;
    BridgeEndpoint& m_bridge;
    std::shared_ptr<PendingReplies<WebKitUserMessage>> m_waiting;
    gulong m_handler { 0 };
};

// The reply's parameters, valid UTF-8 whatever the answer held.
GVariant* bridge_answer_parameters(BridgeAnswer const& answer);

}
