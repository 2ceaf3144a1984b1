#pragma once

// The bridge's protocol channel on the engine's side: our URI scheme, which
// carries the large and the binary requests of a page.

#include "shell/engine.h"
#include "engines/webkit/webkit_pending_replies.h"

#include <unordered_map>
#include <webkit2/webkit2.h>

namespace tallygrove::shell {

class BridgeScheme {
public:
    explicit BridgeScheme(BridgeEndpoint& bridge);

    // Registers the scheme on a context, as secure and able to answer
    // cross-origin fetches. The scheme outlives every context it serves.
    void serve(WebKitWebContext* context);

    // Which window and view a request of this view comes from.
    void add_view(WebKitWebView* view, ViewIdentity identity);
    void remove_view(WebKitWebView* view);

private:
    static void on_request(WebKitURISchemeRequest* request, gpointer self);
    void take(WebKitURISchemeRequest* request);

    BridgeEndpoint& m_bridge;
    std::unordered_map<WebKitWebView*, ViewIdentity> m_views;
    std::shared_ptr<PendingReplies<WebKitURISchemeRequest>> m_waiting;
};

}
