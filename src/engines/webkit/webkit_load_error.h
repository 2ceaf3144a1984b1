#pragma once

// Reads the engine's errors for a failed load of the view's main frame: what
// the user should be told, or that the end was no failure at all.

#include "navigation/load_error_reading.h"

#include <vector>
#include <webkit2/webkit2.h>

namespace tallygrove::shell {

// With no network at all, any network error is blamed on that: what a
// resolver or a socket says then is a consequence, not the cause.
[[nodiscard]] LoadErrorReading read_load_error(GError const* error, NetworkPresence network);

// Each problem the TLS library found with a certificate, in a fixed order.
[[nodiscard]] std::vector<CertificateProblem> certificate_problems(GTlsCertificateFlags flags);

}
