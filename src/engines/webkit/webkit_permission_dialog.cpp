#include "engines/webkit/webkit_permission_dialog.h"

#include "glib/glib_handles.h"
#include "glib/glib_callback_guard.h"
#include "shell/permission_words.h"
#include "shell/translation.h"

namespace tallygrove::shell {

using site_permissions::Answer;
using site_permissions::SitePermission;

PermissionDialog::PermissionDialog(GtkWidget* view, std::string const& application,
    std::vector<SitePermission> const& permissions, PermissionAnswerHandler on_answer)
    : m_on_answer(std::move(on_answer))
{
    auto* toplevel = gtk_widget_get_toplevel(view);
    auto* parent = gtk_widget_is_toplevel(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
    m_dialog = retain(gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
        permission_question(application, permissions).c_str()));
    auto* dialog = m_dialog.get();
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
        /* TRANSLATORS: %s is the application's name; "Site Permissions…" is the item of the page's context
           menu that lists the remembered answers. */
        fill_in(tr("%s will remember your answer. You can change it later under \u201cSite Permissions\u2026\u201d "
                   "in the page\u2019s context menu."),
            application)
            .c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), permission_question_title(application).c_str());
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), tr("_Don\u2019t Allow"), GTK_RESPONSE_REJECT, tr("_Allow"),
        GTK_RESPONSE_ACCEPT, nullptr);
    // Enter alone never grants anything.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), this);
    gtk_widget_show(dialog);
}

PermissionDialog::~PermissionDialog()
{
    if (!m_dialog)
        return;
    g_signal_handlers_disconnect_by_data(m_dialog.get(), this);
    gtk_widget_destroy(m_dialog.get());
}

void PermissionDialog::on_response(GtkDialog* dialog, int response, gpointer data)
{
    guard_callback("answering a permission question", [&] {
        auto& self = *static_cast<PermissionDialog*>(data);
        auto held = std::move(self.m_dialog);
        g_signal_handlers_disconnect_by_data(dialog, data);
        gtk_widget_destroy(GTK_WIDGET(dialog));
        std::optional<Answer> answer;
        if (response == GTK_RESPONSE_ACCEPT)
            answer = Answer::Allow;
        else if (response == GTK_RESPONSE_REJECT)
            answer = Answer::Deny;
        // The handler may end this object: nothing of it is used afterwards.
        auto handler = std::move(self.m_on_answer);
        handler(answer);
    });
}

}
