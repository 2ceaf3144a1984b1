#pragma once

// A WebKitWebView that takes drags of local files for the shell and leaves
// every other drag to the engine's own drop site, so that in-page drag and
// drop and text or link drops into fields keep working.
//
// A drag's data comes only on request, and a drag cannot be handed back to
// the engine halfway; so a drag that offers addresses is asked for them
// first, and only one whose every address is a local file stays with us.
// The engine sees the others from their first motion on, replayed.

#include "shell/engine.h"

#include <webkit2/webkit2.h>

namespace tallygrove::shell {

// A new view of this kind, floating like any new widget; takes the same
// construction properties as a WebKitWebView.
GtkWidget* new_drop_view(char const* first_property, ...) G_GNUC_NULL_TERMINATED;

// Hands the view's file drags to the handler from now on; an empty handler
// gives them back to the engine.
void set_drop_view_file_handler(GtkWidget* view, FileDragHandler handler);

// Told the addresses of a drop that is not all files, just before the engine
// takes it; a link dropped onto the page then navigates without any gesture
// of the user's in the engine's eyes.
using DroppedLinksHandler = std::function<void(std::vector<std::string> const&)>;
void set_drop_view_link_handler(GtkWidget* view, DroppedLinksHandler handler);

}
