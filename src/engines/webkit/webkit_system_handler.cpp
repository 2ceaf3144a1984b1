#include "engines/webkit/webkit_system_handler.h"

#include "platform/fatal_exit.h"
#include "glib/glib_handles.h"

namespace tallygrove::shell {

void hand_to_system(GtkWidget* view, std::string const& address)
{
    GtkWidget* top = gtk_widget_get_toplevel(view);
    GtkWindow* parent = gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr;
    GError* raw = nullptr;
    if (gtk_show_uri_on_window(parent, address.c_str(), gtk_get_current_event_time(), &raw))
        return;
    GErrorHandle error(raw);
    report_hand_on_failure(address, error ? error->message : "");
}

}
