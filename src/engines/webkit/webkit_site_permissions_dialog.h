#pragma once

// The user's remembered answers to the pages' permission questions, shown
// so that they can be changed: one row for each answer, with a switch that
// allows or refuses, and "Forget", after which the page's next request asks
// again. Reached from the view's context menu ("Site Permissions…"), which
// the permission question names.

#include "glib/glib_handles.h"
#include "site_permissions/site_permission_memory.h"

#include <gtk/gtk.h>

namespace tallygrove::shell {

class SitePermissionsDialog {
public:
    // Shows the dialog over the window that holds `view`; the memory must
    // outlive this object.
    SitePermissionsDialog(GtkWidget* view, site_permissions::SitePermissionMemory& memory);
    ~SitePermissionsDialog();
    SitePermissionsDialog(SitePermissionsDialog const&) = delete;
    SitePermissionsDialog& operator=(SitePermissionsDialog const&) = delete;

    bool is_open() const { return static_cast<bool>(m_dialog); }
    void present();

private:
    static void on_response(GtkDialog* dialog, int response, gpointer self);
    static void on_switched(GObject* toggle, GParamSpec*, gpointer self);
    static void on_forget(GtkButton* button, gpointer self);

    void fill();
    void add_row(std::string const& origin, site_permissions::SitePermission permission,
        site_permissions::Answer answer);
    void reported(Result<void> const& written);

    site_permissions::SitePermissionMemory& m_memory;
    GObjectHandle<GtkWidget> m_dialog;
    GtkWidget* m_list { nullptr };
};

}
