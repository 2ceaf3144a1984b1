#pragma once

// A view's answers to its pages' permission requests and permission
// queries. The engine says nothing of where a request comes from, so the
// view's own address stands for it: while the view shows the application's
// own origin the user is asked once, in a dialog of ours, and the answer is
// remembered; while it shows any other site, everything is refused without a
// question. The rules themselves are in src/site_permissions/.

#include "permissions/request_origin.h"
#include "engines/webkit/webkit_permission_dialog.h"
#include "engines/webkit/webkit_site_permissions_dialog.h"
#include "site_permissions/site_permission_memory.h"

#include <deque>
#include <memory>
#include <string>
#include <webkit2/webkit2.h>

namespace tallygrove::shell {

class WebKitPermissionRequests {
public:
    // The view and the memory must outlive this.
    WebKitPermissionRequests(WebKitWebView* view, permissions::OriginRules rules, std::string application_name,
        site_permissions::SitePermissionMemory& memory);
    // Refuses what is still waiting for an answer.
    ~WebKitPermissionRequests();
    WebKitPermissionRequests(WebKitPermissionRequests const&) = delete;
    WebKitPermissionRequests& operator=(WebKitPermissionRequests const&) = delete;

private:
    struct Waiting {
        GObjectHandle<WebKitPermissionRequest> request;
        site_permissions::RequestKind kind;
        // The origin the view showed when the page asked.
        std::string origin;
    };

    static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer self);
    static gboolean on_query_permission_state(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer self);
    // The context menu's way to the remembered answers.
    static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
        gpointer self);
    static void on_show_answers(GSimpleAction*, GVariant*, gpointer self);
    static gboolean on_show_answers_idle(gpointer self);

    void handle(WebKitPermissionRequest* request);
    void ask_next();
    void answered(std::optional<site_permissions::Answer> answer);
    permissions::RequestOrigin shown_origin() const;

    WebKitWebView* m_view;
    permissions::OriginRules m_rules;
    std::string m_application_name;
    site_permissions::SitePermissionMemory& m_memory;
    std::vector<gulong> m_handlers;
    // The first one is the question on screen.
    std::deque<Waiting> m_waiting;
    std::unique_ptr<PermissionDialog> m_dialog;
    GObjectHandle<GSimpleAction> m_show_answers;
    std::unique_ptr<SitePermissionsDialog> m_answers_dialog;
    guint m_show_answers_idle { 0 };
};

// Gives the context the memory of answers that its views share, kept in
// `file` (none: for this run only). The context owns it from then on, and
// answers the engine's question, at the start of each web process, which
// origins may show notifications, from it.
void attach_site_permission_memory(WebKitWebContext* context, std::optional<std::filesystem::path> file);

// The context's memory of answers; one for this run only when none was
// attached.
site_permissions::SitePermissionMemory& site_permission_memory_of(WebKitWebContext* context);

}
