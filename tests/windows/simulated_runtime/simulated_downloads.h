#pragma once

// The page's downloads as Microsoft documents the engine's: when a response
// becomes a download, DownloadStarting is raised with the download's
// operation and a proposed ResultFilePath (the user's Downloads folder and
// the name the response suggests); the host may put another path (an
// existing file there is overwritten, a missing folder made), mark the
// event Handled to keep the engine's flyout away, Cancel it, or take a
// deferral. Unless cancelled, the bytes are written to the result path as
// they come, with BytesReceivedChanged; the download ends in StateChanged,
// completed or interrupted with its reason. An interrupted or cancelled
// download's bytes stay where they were written: the documentation promises
// nothing else, and says interrupted downloads may be resumed. The web view's
// end leaves a running download as it stands.
//
// The bytes come from the address itself, fetched over HTTPS with WinHTTP
// and the system's trust (the tests' stand-in, whose CA the machine
// trusts). A response shorter than its Content-Length is a network failure,
// as the engine reports a connection that breaks off. The control command:
//   {"do": "download", "uri": "https://localhost:PORT/download?name=report.csv"}

#include "simulated_runtime.h"

namespace simulation {

void start_download(WebView& webview, nlohmann::json const& command);

// The web view closes: its downloads are no longer the host's to hear of.
void abandon_downloads();

}
