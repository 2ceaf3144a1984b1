#include "engines/webkit/webkit_process_watch.h"

#include "platform/fatal_exit.h"
#include "glib/glib_callback_guard.h"
#include "engines/webkit/user_namespace_check.h"

namespace tallygrove::shell {
namespace {

char const* reason_text(WebKitWebProcessTerminationReason reason)
{
    switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
        return "it crashed or was killed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
        return "it used too much memory";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
        return "it was ended because it stopped responding";
    }
    return "for an unknown reason";
}

}

WebProcessWatch::WebProcessWatch(WebKitWebView* view, std::string start_address, FailurePages& failure_pages,
    EngineFaultHandler on_fault)
    : m_view(view)
    , m_start_address(std::move(start_address))
    , m_failure_pages(failure_pages)
    , m_on_fault(std::move(on_fault))
{
    m_handlers = {
        g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this),
        g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_terminated), this),
        g_signal_connect(view, "notify::is-web-process-responsive", G_CALLBACK(on_responsiveness_changed), this),
    };
}

WebProcessWatch::~WebProcessWatch()
{
    for (auto handler : m_handlers) {
        if (g_signal_handler_is_connected(m_view, handler))
            g_signal_handler_disconnect(m_view, handler);
    }
    if (m_unresponsive_timer != 0)
        g_source_remove(m_unresponsive_timer);
    if (m_pending_source != 0)
        g_source_remove(m_pending_source);
}

void WebProcessWatch::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    if (event == WEBKIT_LOAD_COMMITTED)
        static_cast<WebProcessWatch*>(data)->m_ends.page_committed();
}

void WebProcessWatch::on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data)
{
    guard_callback("handling the end of a web process", [&] {
        auto& self = *static_cast<WebProcessWatch*>(data);
        if (self.m_unresponsive_timer != 0) {
            g_source_remove(self.m_unresponsive_timer);
            self.m_unresponsive_timer = 0;
        }
        report_failure("the web process of the page ended", reason_text(reason));
        self.schedule(self.m_ends.on_end(WebProcessEnds::Clock::now()));
    });
}

void WebProcessWatch::on_responsiveness_changed(GObject*, GParamSpec*, gpointer data)
{
    guard_callback("handling a change of the web process's responsiveness", [&] {
        auto& self = *static_cast<WebProcessWatch*>(data);
        bool responsive = webkit_web_view_get_is_web_process_responsive(self.m_view);
        if (responsive && self.m_unresponsive_timer != 0) {
            g_source_remove(self.m_unresponsive_timer);
            self.m_unresponsive_timer = 0;
        } else if (!responsive && self.m_unresponsive_timer == 0) {
            self.m_unresponsive_timer = g_timeout_add(unresponsive_limit_ms, on_unresponsive_too_long, data);
        }
    });
}

gboolean WebProcessWatch::on_unresponsive_too_long(gpointer data)
{
    guard_callback("ending an unresponsive web process", [&] {
        auto& self = *static_cast<WebProcessWatch*>(data);
        self.m_unresponsive_timer = 0;
        if (webkit_web_view_get_is_web_process_responsive(self.m_view))
            return;
        report_failure("the web process of the page stopped responding", "ending it");
        // The engine reports the end as web-process-terminated, which reloads.
        webkit_web_view_terminate_web_process(self.m_view);
    });
    return G_SOURCE_REMOVE;
}

// The response runs a turn of the loop later, outside the engine's signal:
// it may load into the view, or close the window that holds it.
void WebProcessWatch::schedule(EndResponse response)
{
    m_pending = response;
    if (m_pending_source == 0)
        m_pending_source = g_idle_add(on_respond, this);
}

gboolean WebProcessWatch::on_respond(gpointer data)
{
    guard_callback("bringing the page back", [&] {
        auto& self = *static_cast<WebProcessWatch*>(data);
        self.m_pending_source = 0;
        if (auto response = std::exchange(self.m_pending, std::nullopt))
            self.respond(*response);
    });
    return G_SOURCE_REMOVE;
}

void WebProcessWatch::respond(EndResponse response)
{
    switch (response) {
    case EndResponse::ConfirmCause:
        if (!confirm_cause())
            return;
        respond(m_ends.on_unexplained_first_end(WebProcessEnds::Clock::now()));
        return;
    case EndResponse::Reload:
        reload();
        return;
    case EndResponse::ShowFailurePage:
        show_failure_page();
        return;
    }
}

bool WebProcessWatch::confirm_cause()
{
    auto fault = sandbox_denied_fault();
    if (!fault)
        return true;
    // The handler ends the program; a copy keeps it alive while it runs.
    auto handler = m_on_fault;
    if (handler)
        handler(*fault);
    return false;
}

std::string WebProcessWatch::page_address() const
{
    char const* current = webkit_web_view_get_uri(m_view);
    return current != nullptr && *current != '\0' ? current : m_start_address;
}

void WebProcessWatch::reload()
{
    if (webkit_web_view_get_uri(m_view) != nullptr)
        webkit_web_view_reload(m_view);
    else
        webkit_web_view_load_uri(m_view, m_start_address.c_str());
}

void WebProcessWatch::show_failure_page()
{
    report_failure("the web process of the page ended three times within a minute", "showing the failure page");
    m_failure_pages.show_process_failure(page_address());
}

}
