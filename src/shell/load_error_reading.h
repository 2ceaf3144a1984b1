#pragma once

// What an engine's report of a failed load of the main frame means to the
// user: no failure at all, a network that failed us, a certificate that did
// not hold, or an answer the view cannot show. Each engine module reads its
// own errors into this (webkit/webkit_load_error.*,
// webview2/webview2_load_error.*); the pages and the retries follow from it
// the same way on every engine.

#include "shell/load_failure_pages.h"

namespace tallygrove::shell {

enum class LoadErrorKind {
    // The load ended on purpose: a navigation the shell took elsewhere, a
    // download, a load that another one replaced. The view keeps what it shows.
    NotAFailure,
    // The network failed us: worth trying again by itself.
    Unreachable,
    // The engine refused the server's certificate: the user decides when to
    // try again, since a certificate does not mend itself within seconds.
    Certificate,
    // The engine got an answer and cannot show it; trying again changes nothing.
    Unshowable,
};

struct LoadErrorReading {
    LoadErrorKind kind { LoadErrorKind::NotAFailure };
    // Meaningful for LoadErrorKind::Unreachable.
    UnreachableCause cause { UnreachableCause::Other };
};

enum class NetworkPresence { Available, Missing };

// The cause in the words of the reports on standard error.
char const* unreachable_cause_words(UnreachableCause cause);

}
