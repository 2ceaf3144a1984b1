#pragma once

// The question a user is asked when the application's page wants a
// capability of the engine's: a small modal dialog of ours over the window
// that names the application and what it wants. Closing the dialog answers
// nothing: the request is refused this time, and asked again next time.

#include "glib/glib_handles.h"
#include "site_permissions/site_permission_rules.h"

#include <functional>
#include <gtk/gtk.h>
#include <optional>
#include <string>
#include <vector>

namespace tallygrove::shell {

// Empty when the dialog was closed without an answer.
using PermissionAnswerHandler = std::function<void(std::optional<site_permissions::Answer>)>;

class PermissionDialog {
public:
    // Shows the dialog over the window that holds `view`. The handler runs
    // once, on the loop, when the user answers or closes the dialog; it may
    // destroy this object.
    PermissionDialog(GtkWidget* view, std::string const& application,
        std::vector<site_permissions::SitePermission> const& permissions, PermissionAnswerHandler on_answer);
    // Takes the dialog away unanswered, without calling the handler.
    ~PermissionDialog();
    PermissionDialog(PermissionDialog const&) = delete;
    PermissionDialog& operator=(PermissionDialog const&) = delete;

private:
    static void on_response(GtkDialog* dialog, int response, gpointer self);

    // Held until this object ends, whatever destroys the window first.
    GObjectHandle<GtkWidget> m_dialog;
    PermissionAnswerHandler m_on_answer;
};

}
