#pragma once

// The page's navigations as the engine reports them to the host: a
// navigation of the main frame (a click, a script, a redirect, the host's
// own Navigate or NavigateToString) raises NavigationStarting, and unless
// the host cancels it the page's address changes and SourceChanged follows;
// each ends with NavigationCompleted (a cancelled one with
// OPERATION_CANCELED). With the network simulated (simulated_network.h), a
// web address is fetched first, and a failure is NavigationCompleted with
// its status; a certificate that does not hold then raises
// ServerCertificateErrorDetected, as the engine documents, and only the
// host's "always allow" would show what is behind it. A request for a new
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
