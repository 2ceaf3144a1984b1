#pragma once

// Keeps a view's page on screen when its web process ends or hangs, so that
// the user never looks at a blank window: a first web process that dies
// before any page was shown is checked for a sandbox the system denies (a
// fault for the shell); any other end reloads the page, and the third end
// within a minute shows our failure page (through the view's one owner of
// such pages) instead. A web process that stays
// unresponsive for five seconds is ended, which reloads it.

#include "shell/engine.h"
#include "navigation/web_process_ends.h"
#include "engines/webkit/webkit_failure_pages.h"

#include <optional>
#include <string>
#include <vector>
#include <webkit2/webkit2.h>

namespace tallygrove::shell {

class WebProcessWatch {
public:
    static constexpr guint unresponsive_limit_ms = 5000;

    // The view and the failure pages must outlive the watch.
    WebProcessWatch(WebKitWebView* view, std::string start_address, FailurePages& failure_pages,
        EngineFaultHandler on_fault);
    ~WebProcessWatch();
    WebProcessWatch(WebProcessWatch const&) = delete;
    WebProcessWatch& operator=(WebProcessWatch const&) = delete;

private:
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
    static void on_responsiveness_changed(GObject*, GParamSpec*, gpointer self);
    static gboolean on_unresponsive_too_long(gpointer self);
    static gboolean on_respond(gpointer self);

    void schedule(EndResponse response);
    void respond(EndResponse response);
    // Returns false when a fault was handed to the shell: `this` may be gone.
    [[nodiscard]] bool confirm_cause();
    void reload();
    void show_failure_page();
    std::string page_address() const;

    WebKitWebView* m_view;
    std::string m_start_address;
    FailurePages& m_failure_pages;
    EngineFaultHandler m_on_fault;
    WebProcessEnds m_ends;
    std::vector<gulong> m_handlers;
    guint m_unresponsive_timer { 0 };
    guint m_pending_source { 0 };
    std::optional<EndResponse> m_pending;
};

}
