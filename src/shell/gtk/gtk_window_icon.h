#pragma once

#include "config/default_window_icon.h"

#include <gtk/gtk.h>

namespace tallygrove::shell {

// Gives `window` the default icon unless it already has one of its own. The
// toolkit publishes it to the window manager as the window's icon, which
// title bars, task bars and window switchers show.
void apply_default_icon(GtkWindow* window, DefaultWindowIcon const& icon);

}
