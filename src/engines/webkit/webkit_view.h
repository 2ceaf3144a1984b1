#pragma once

#include "shell/engine.h"
#include "glib/glib_handles.h"
#include "engines/webkit/webkit_bridge_messages.h"
#include "engines/webkit/webkit_bridge_scheme.h"
#include "engines/webkit/webkit_navigation_policy.h"
#include "engines/webkit/webkit_downloads.h"
#include "engines/webkit/webkit_permission_requests.h"
#include "engines/webkit/webkit_failure_pages.h"
#include "engines/webkit/webkit_process_watch.h"
#include "engines/webkit/webkit_view_bars.h"

#include <webkit2/webkit2.h>

namespace tallygrove::shell {

// How a view reaches the page bridge; empty when the engine carries none.
struct ViewBridge {
    ViewIdentity identity;
    BridgeEndpoint* endpoint { nullptr };
    BridgeScheme* scheme { nullptr };
};

class WebKitView final : public EngineView {
public:
    [[nodiscard]] static Result<std::unique_ptr<EngineView>> create(WebKitWebContext* context,
        ViewSettings const& settings, EngineFaultHandler on_fault, ViewBridge bridge);
    ~WebKitView() override;

    // The view in the box that carries our bars under it: a GtkWidget*.
    NativeView native_view() override { return { m_bars.top() }; }
    void take_file_drags(FileDragHandler handler) override;
    void reload() override;

private:
    explicit WebKitView(GObjectHandle<WebKitWebView> view);

    void connect_bridge(ViewBridge const& bridge);
    static void add_page_scripts(WebKitWebView* view, std::vector<std::string> const& scripts);

    GObjectHandle<WebKitWebView> m_view;
    ViewBars m_bars;
    gulong m_zoom_lock { 0 };
    BridgeScheme* m_scheme { nullptr };
    std::unique_ptr<BridgeMessageLink> m_messages;
    std::unique_ptr<NavigationPolicy> m_navigation;
    std::unique_ptr<WebKitDownloads> m_downloads;
    std::unique_ptr<WebKitPermissionRequests> m_permission_requests;
    // After the view, so that they go first: the watch before the pages it uses.
    std::unique_ptr<FailurePages> m_failure_pages;
    std::unique_ptr<WebProcessWatch> m_process_watch;
};

}
