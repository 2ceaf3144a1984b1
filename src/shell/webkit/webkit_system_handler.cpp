#include "shell/webkit/webkit_system_handler.h"

#include "platform/fatal_exit.h"
#include "glib/glib_handles.h"

namespace tallygrove::shell {
namespace {

std::string scheme_words(std::string_view address)
{
    auto scheme = scheme_of(address);
    return scheme.empty() ? std::string("an address without a scheme") : "a " + scheme + ": address";
}

}

void hand_to_system(GtkWidget* view, std::string const& address)
{
    GtkWidget* top = gtk_widget_get_toplevel(view);
    GtkWindow* parent = gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr;
    GError* raw = nullptr;
    if (gtk_show_uri_on_window(parent, address.c_str(), gtk_get_current_event_time(), &raw))
        return;
    GErrorHandle error(raw);
    report_failure("the system could not open " + scheme_words(address), error ? error->message : "");
}

void report_refusal(NavigationStart const& refused)
{
    auto scheme = scheme_of(refused.address);
    switch (address_kind(refused.address)) {
    case AddressKind::Web:
    case AddressKind::SystemHandled:
        report_failure("not handing on " + scheme_words(refused.address), "no user's action asked for it");
        return;
    case AddressKind::EngineOwn:
        report_failure("not opening a new window for " + scheme_words(refused.address),
            "the program has one window");
        return;
    case AddressKind::Other:
        report_failure("not handing on " + scheme_words(refused.address),
            "only web, mailto: and tel: addresses leave the program");
        return;
    }
}

}
