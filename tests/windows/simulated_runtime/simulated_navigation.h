#pragma once

// The page's navigations as the engine reports them to the host: a
// navigation of the main frame (a click, a script, a redirect, the host's
// own Navigate) raises NavigationStarting, and unless the host cancels it the
// page's address changes and SourceChanged follows; a request for a new
// window raises NewWindowRequested, and unless the host handles it the
// engine would open a window of its own. The control file's commands:
//   {"do": "navigate", "uri": "https://...", "user": true, "redirect": false, "kind": 2}
//   {"do": "new-window", "uri": "https://...", "user": true}

#include "simulated_runtime.h"

namespace simulation {

struct NavigationRequest {
    std::wstring uri;
    bool user_initiated { false };
    bool redirected { false };
    COREWEBVIEW2_NAVIGATION_KIND kind { COREWEBVIEW2_NAVIGATION_KIND_NEW_DOCUMENT };
};

// Runs one navigation of the main frame to its end, as the engine does.
void navigate_main_frame(WebView& webview, NavigationRequest const& request);
void navigate_from_command(WebView& webview, nlohmann::json const& command);
void request_new_window(WebView& webview, nlohmann::json const& command);

}
