#pragma once

// Turns a window definition into toolkit settings on a new toplevel.

#include "config/window_definition.h"

#include <gtk/gtk.h>

namespace tallygrove::shell {

// The definition's size limits as the toolkit's geometry hints. The toolkit
// keeps one set of hints and replaces it whole, so whoever sets hints later
// starts from these.
struct GeometryHints {
    GdkGeometry geometry {};
    GdkWindowHints mask { static_cast<GdkWindowHints>(0) };
};
GeometryHints size_limit_hints(WindowDefinition const& definition);

// Everything that must be set before the window is first shown.
void apply_definition(GtkWindow* window, WindowDefinition const& definition);

// Shows the window, or leaves it hidden, as the definition says.
void present_as_defined(GtkWindow* window, WindowDefinition const& definition);

}
