#pragma once

// Reads the engine's errors for a failed load of the view's main frame: what
// the user should be told, or that the end was no failure at all.

#include "shell/load_failure_pages.h"

#include <vector>
#include <webkit2/webkit2.h>

namespace tallygrove::shell {

enum class LoadErrorKind {
    // The load ended on purpose: a navigation the shell took elsewhere, a
    // download, a load that another one replaced. The view keeps what it shows.
    NotAFailure,
    // The network failed us: worth trying again by itself.
    Unreachable,
    // The engine got an answer and cannot show it; trying again changes nothing.
    Unshowable,
};

struct LoadErrorReading {
    LoadErrorKind kind { LoadErrorKind::NotAFailure };
    // Meaningful for LoadErrorKind::Unreachable.
    UnreachableCause cause { UnreachableCause::Other };
};

enum class NetworkPresence { Available, Missing };

// With no network at all, any network error is blamed on that: what a
// resolver or a socket says then is a consequence, not the cause.
[[nodiscard]] LoadErrorReading read_load_error(GError const* error, NetworkPresence network);

// Each problem the TLS library found with a certificate, in a fixed order.
[[nodiscard]] std::vector<CertificateProblem> certificate_problems(GTlsCertificateFlags flags);

}
