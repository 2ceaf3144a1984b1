#include "shell/gtk/missing_runtime_dialog.h"

#include "shell/gtk/glib_handles.h"

#include <gtk/gtk.h>

namespace tallygrove::shell {
namespace {

constexpr char download_page[] = "https://developer.microsoft.com/en-us/microsoft-edge/webview2/";

GCharHandle dialog_markup()
{
    GCharHandle link(g_markup_printf_escaped("<a href=\"%s\">%s</a>", download_page, download_page));
    return GCharHandle(g_strconcat("Could not find the WebView2 Runtime.\n\n",
        "Make sure it is installed or download it from ", link.get(), "\n\n",
        "You may have it installed on another user account, but it is not available for this one.", nullptr));
}

}

void show_missing_runtime_dialog()
{
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, nullptr);
    auto markup = dialog_markup();
    gtk_message_dialog_set_markup(GTK_MESSAGE_DIALOG(dialog), markup.get());
    gtk_window_set_title(GTK_WINDOW(dialog), "Error");
    // The link label opens its address with the default handler by itself and
    // leaves the dialog open; only OK, Escape or the close box end it.
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

}
