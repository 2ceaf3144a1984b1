#include "engines/webkit/webkit_view.h"

#include "engines/webkit/webkit_drop_view.h"
#include "engines/webkit/webkit_settings.h"
#include "engines/webkit/webkit_zoom_lock.h"

namespace tallygrove::shell {

WebKitView::WebKitView(GObjectHandle<WebKitWebView> view)
    : m_view(std::move(view))
    , m_bars(GTK_WIDGET(m_view.get()))
{
}

WebKitView::~WebKitView()
{
    m_process_watch.reset();
    m_navigation.reset();
    // Cancels what is still running, before the view goes.
    m_downloads.reset();
    m_permission_requests.reset();
    m_failure_pages.reset();
    m_messages.reset();
    if (m_scheme != nullptr)
        m_scheme->remove_view(m_view.get());
    // A destroyed view has already dropped its handlers.
    if (m_zoom_lock != 0 && g_signal_handler_is_connected(m_view.get(), m_zoom_lock))
        g_signal_handler_disconnect(m_view.get(), m_zoom_lock);
}

void WebKitView::take_file_drags(FileDragHandler handler)
{
    set_drop_view_file_handler(GTK_WIDGET(m_view.get()), std::move(handler));
}

void WebKitView::reload()
{
    if (!m_failure_pages->try_again_at_users_word())
        webkit_web_view_reload(m_view.get());
}

void WebKitView::connect_bridge(ViewBridge const& bridge)
{
    if (bridge.endpoint == nullptr)
        return;
    m_messages = std::make_unique<BridgeMessageLink>(m_view.get(), bridge.identity, *bridge.endpoint);
    if (bridge.scheme != nullptr) {
        m_scheme = bridge.scheme;
        m_scheme->add_view(m_view.get(), bridge.identity);
    }
}

void WebKitView::add_page_scripts(WebKitWebView* view, std::vector<std::string> const& scripts)
{
    auto* manager = webkit_web_view_get_user_content_manager(view);
    for (auto const& source : scripts) {
        auto* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(manager, script);
        webkit_user_script_unref(script);
    }
}

Result<std::unique_ptr<EngineView>> WebKitView::create(WebKitWebContext* context, ViewSettings const& settings,
    EngineFaultHandler on_fault, ViewBridge bridge)
{
    auto engine_settings = make_webkit_settings(settings);
    auto policies = make_website_policies();
    auto* widget = new_drop_view("web-context", context, "settings", engine_settings.get(),
        "website-policies", policies.get(), nullptr);
    if (widget == nullptr)
        return make_error("the browser engine could not create a view");

    std::unique_ptr<WebKitView> view(new WebKitView(retain(WEBKIT_WEB_VIEW(widget))));
    auto* raw = view->m_view.get();
    if (!settings.zoom_enabled)
        view->m_zoom_lock = lock_zoom_level(raw);
    if (settings.background_color) {
        auto const& colour = *settings.background_color;
        GdkRGBA rgba { colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, colour.alpha / 255.0 };
        webkit_web_view_set_background_color(raw, &rgba);
    }
    view->connect_bridge(bridge);
    view->m_downloads = std::make_unique<WebKitDownloads>(raw, view->m_bars);
    view->m_permission_requests = std::make_unique<WebKitPermissionRequests>(raw,
        permissions::OriginRules { .frontend_address = settings.frontend_address, .custom_protocols = {} },
        settings.application_name, site_permission_memory_of(context));
    add_page_scripts(raw, settings.page_scripts);
    auto navigation = navigation_setup_of(settings);
    view->m_failure_pages = std::make_unique<FailurePages>(raw, navigation.origins);
    view->m_navigation = std::make_unique<NavigationPolicy>(raw, view->m_bars, std::move(navigation));
    view->m_process_watch = std::make_unique<WebProcessWatch>(raw, settings.start_address, *view->m_failure_pages,
        std::move(on_fault));
    webkit_web_view_load_uri(raw, settings.start_address.c_str());
    return std::unique_ptr<EngineView>(std::move(view));
}

}
