#pragma once

// Turns a window definition into toolkit settings on a new toplevel.

#include "config/window_definition.h"

#include <gtk/gtk.h>

namespace tallygrove::shell {

// Everything that must be set before the window is first shown.
void apply_definition(GtkWindow* window, WindowDefinition const& definition);

// Shows the window, or leaves it hidden, as the definition says.
void present_as_defined(GtkWindow* window, WindowDefinition const& definition);

}
