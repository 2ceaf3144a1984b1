#pragma once

// Handing an address to the system: the user's default browser for web
// addresses, the mail or telephone program for mailto: and tel:. Through
// GIO's defaults for the user's desktop, never a shell command.

#include "navigation/navigation_reports.h"

#include <gtk/gtk.h>
#include <string>

namespace tallygrove::shell {

// Opens `address` with the system's handler for its scheme, on the screen
// of `view`. A failure is reported on standard error by its scheme alone.
void hand_to_system(GtkWidget* view, std::string const& address);

}
