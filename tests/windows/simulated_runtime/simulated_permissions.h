#pragma once

// A page's request for a permission, as the engine reports it to the host:
// PermissionRequested on the web view with the origin that asks, the kind
// and whether the user's gesture started it. The host settles it by setting
// State, at once or later through a deferral; the page's script waits until
// then. State left at DEFAULT means the engine's own prompt; SavesInProfile
// left on means the engine keeps the answer in its profile. The control
// file's command:
//   {"do": "permission", "id": 3, "uri": "https://...", "kind": 4, "user": true}
// (kind: COREWEBVIEW2_PERMISSION_KIND, 4 for notifications).

#include "simulated_runtime.h"

namespace simulation {

void request_permission(WebView& webview, nlohmann::json const& command);

}
