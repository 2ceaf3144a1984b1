#pragma once

// Telling the window manager that a window's first position is the user's.
//
// A window manager keeps a window that placed itself (a position the program
// specified) wholly on the screen, and moves it there as it maps it; a
// position the user chose is left as it is, even when it crosses the
// screen's edge. A position restored from an earlier run is the user's own,
// so the window must appear exactly there.

#include "shell/gtk/gtk_window_setup.h"

#include <gtk/gtk.h>

namespace tallygrove::shell {

// Before the window is mapped. Keeps the definition's size limits, which the
// toolkit would otherwise drop with the hints it replaces.
void mark_position_as_users(GtkWindow* window, GeometryHints const& size_limits);

}
