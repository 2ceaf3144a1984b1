#pragma once

// The network as the simulated runtime meets it, when the test asks for it
// (TALLYGROVE_SIMULATION_NETWORK=1): a navigation to an http or https
// address really goes to its server, the way a browser goes. The name is
// resolved and a connection made with Winsock; for https, Schannel shakes
// hands, and the server's certificate is checked with Windows' own chain
// engine and SSL policy (the roots Windows trusts, the host's name), before
// anything is asked of the server; only then is the page fetched with
// WinHTTP. What fails on the way is the WebErrorStatus the engine documents
// for it. Without the variable, every navigation succeeds at once, as the
// tests of other behaviours need.
//
// Blocking: call it off the runtime's loop thread.

#include <WebView2.h>

#include <string>

namespace simulation {

struct NetworkAnswer {
    enum class End { Shown, Failed, CertificateRefused };
    End end { End::Shown };
    COREWEBVIEW2_WEB_ERROR_STATUS status { COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN };
    int http_status { 0 };
};

bool network_simulated();
// Whether a navigation to `uri` goes to the network at all.
bool reaches_network(std::wstring const& uri);
NetworkAnswer fetch(std::wstring const& uri);

}
