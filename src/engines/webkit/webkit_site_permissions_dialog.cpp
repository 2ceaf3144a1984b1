#include "engines/webkit/webkit_site_permissions_dialog.h"

#include "platform/fatal_exit.h"
#include "glib/glib_callback_guard.h"
#include "shell/permission_words.h"
#include "shell/translation.h"

namespace tallygrove::shell {
namespace {

using site_permissions::Answer;
using site_permissions::SitePermission;

constexpr char origin_key[] = "tallygrove-origin";
constexpr char permission_key[] = "tallygrove-permission";

// The row's answer travels with its widgets, which the list owns.
void tag(GObject* object, std::string const& origin, SitePermission permission)
{
    g_object_set_data_full(object, origin_key, g_strdup(origin.c_str()), g_free);
    g_object_set_data(object, permission_key, GINT_TO_POINTER(static_cast<int>(permission) + 1));
}

std::string origin_of(GObject* object)
{
    auto* origin = static_cast<char const*>(g_object_get_data(object, origin_key));
    return origin != nullptr ? origin : "";
}

SitePermission permission_of(GObject* object)
{
    return static_cast<SitePermission>(GPOINTER_TO_INT(g_object_get_data(object, permission_key)) - 1);
}

}

SitePermissionsDialog::SitePermissionsDialog(GtkWidget* view, site_permissions::SitePermissionMemory& memory)
    : m_memory(memory)
{
    auto* toplevel = gtk_widget_get_toplevel(view);
    auto* parent = gtk_widget_is_toplevel(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
    m_dialog = retain(gtk_dialog_new_with_buttons(tr("Site Permissions"), parent,
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), tr("_Close"),
        GTK_RESPONSE_CLOSE, nullptr));
    auto* dialog = m_dialog.get();
    gtk_window_set_default_size(GTK_WINDOW(dialog), 520, -1);
    auto* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_container_set_border_width(GTK_CONTAINER(content), 12);
    gtk_box_set_spacing(GTK_BOX(content), 12);
    auto* intro = gtk_label_new(tr("The answers you gave the application's pages. Forget one, and the page "
                                   "asks again the next time it wants it."));
    gtk_label_set_line_wrap(GTK_LABEL(intro), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(intro), 60);
    gtk_label_set_xalign(GTK_LABEL(intro), 0.0F);
    gtk_box_pack_start(GTK_BOX(content), intro, FALSE, FALSE, 0);
    m_list = gtk_list_box_new();
    gtk_list_box_set_selection_mode(GTK_LIST_BOX(m_list), GTK_SELECTION_NONE);
    gtk_box_pack_start(GTK_BOX(content), m_list, TRUE, TRUE, 0);
    fill();
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), this);
    gtk_widget_show_all(dialog);
}

SitePermissionsDialog::~SitePermissionsDialog()
{
    if (!m_dialog)
        return;
    g_signal_handlers_disconnect_by_data(m_dialog.get(), this);
    gtk_widget_destroy(m_dialog.get());
}

void SitePermissionsDialog::present()
{
    if (m_dialog)
        gtk_window_present(GTK_WINDOW(m_dialog.get()));
}

void SitePermissionsDialog::fill()
{
    for (auto const& [origin, answers] : m_memory.all()) {
        for (auto const& [permission, answer] : answers)
            add_row(origin, permission, answer);
    }
    auto* empty = gtk_label_new(tr("No answers are remembered."));
    gtk_widget_set_margin_top(empty, 12);
    gtk_widget_set_margin_bottom(empty, 12);
    gtk_widget_show(empty);
    gtk_list_box_set_placeholder(GTK_LIST_BOX(m_list), empty);
}

void SitePermissionsDialog::add_row(std::string const& origin, SitePermission permission, Answer answer)
{
    auto* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_container_set_border_width(GTK_CONTAINER(row), 6);
    auto* names = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
    auto* what = gtk_label_new(permission_label(permission));
    gtk_label_set_xalign(GTK_LABEL(what), 0.0F);
    auto* where = gtk_label_new(origin.c_str());
    gtk_label_set_xalign(GTK_LABEL(where), 0.0F);
    gtk_label_set_ellipsize(GTK_LABEL(where), PANGO_ELLIPSIZE_MIDDLE);
    gtk_style_context_add_class(gtk_widget_get_style_context(where), "dim-label");
    gtk_box_pack_start(GTK_BOX(names), what, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(names), where, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), names, TRUE, TRUE, 0);

    auto* allowed = gtk_switch_new();
    gtk_switch_set_active(GTK_SWITCH(allowed), answer == Answer::Allow);
    gtk_widget_set_valign(allowed, GTK_ALIGN_CENTER);
    auto accessible = permission_switch_name(permission, origin);
    atk_object_set_name(gtk_widget_get_accessible(allowed), accessible.c_str());
    tag(G_OBJECT(allowed), origin, permission);
    g_signal_connect(allowed, "notify::active", G_CALLBACK(on_switched), this);
    gtk_box_pack_start(GTK_BOX(row), allowed, FALSE, FALSE, 0);

    auto* forget = gtk_button_new_with_mnemonic(tr("_Forget"));
    gtk_widget_set_valign(forget, GTK_ALIGN_CENTER);
    tag(G_OBJECT(forget), origin, permission);
    g_signal_connect(forget, "clicked", G_CALLBACK(on_forget), this);
    gtk_box_pack_start(GTK_BOX(row), forget, FALSE, FALSE, 0);

    gtk_list_box_insert(GTK_LIST_BOX(m_list), row, -1);
}

void SitePermissionsDialog::reported(Result<void> const& written)
{
    // The change holds for this run in any case.
    if (!written)
        report_failure("cannot keep the changed permission answer", written.error().message);
}

void SitePermissionsDialog::on_switched(GObject* toggle, GParamSpec*, gpointer data)
{
    guard_callback("changing a remembered permission answer", [&] {
        auto& self = *static_cast<SitePermissionsDialog*>(data);
        auto answer = gtk_switch_get_active(GTK_SWITCH(toggle)) ? Answer::Allow : Answer::Deny;
        self.reported(self.m_memory.remember(origin_of(toggle), { permission_of(toggle) }, answer));
    });
}

void SitePermissionsDialog::on_forget(GtkButton* button, gpointer data)
{
    guard_callback("forgetting a remembered permission answer", [&] {
        auto& self = *static_cast<SitePermissionsDialog*>(data);
        self.reported(self.m_memory.forget(origin_of(G_OBJECT(button)), permission_of(G_OBJECT(button))));
        // The row goes: the list box row is the button's row's parent.
        auto* row = gtk_widget_get_ancestor(GTK_WIDGET(button), GTK_TYPE_LIST_BOX_ROW);
        if (row != nullptr)
            gtk_widget_destroy(row);
    });
}

void SitePermissionsDialog::on_response(GtkDialog* dialog, int, gpointer data)
{
    guard_callback("closing the site permissions", [&] {
        auto& self = *static_cast<SitePermissionsDialog*>(data);
        auto held = std::move(self.m_dialog);
        g_signal_handlers_disconnect_by_data(dialog, data);
        gtk_widget_destroy(GTK_WIDGET(dialog));
    });
}

}
