#pragma once

// Reads the engine's word for a failed navigation of the main frame (its
// WebErrorStatus, and the HTTP status when a server answered): what the user
// should be told, or that the end was no failure at all.

#include "navigation/load_error_reading.h"
#include "engines/webview2/webview2_sdk.h"

#include <vector>

namespace tallygrove::shell {

// `http_status` is the server's answer, 0 when none came. A server that
// answered, even with an error of its own, has its page shown: that is the
// service speaking, not the network failing.
[[nodiscard]] LoadErrorReading read_web_error(COREWEBVIEW2_WEB_ERROR_STATUS status, int http_status);

// The problem a certificate status names; empty for any other status.
[[nodiscard]] std::vector<CertificateProblem> certificate_problems(COREWEBVIEW2_WEB_ERROR_STATUS status);

// The engine's meaning of the status, in its documentation's words, for the
// reports and for a page whose reason says too little by itself.
[[nodiscard]] std::string web_error_words(COREWEBVIEW2_WEB_ERROR_STATUS status);

}
