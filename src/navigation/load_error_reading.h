#pragma once

// What an engine's report of a failed load of the main frame means to the
// user: no failure at all, a network that failed us, a certificate that did
// not hold, or an answer the view cannot show. Each engine module reads its
// own errors into this (webkit/webkit_load_error.*,
// webview2/webview2_load_error.*); the pages and the retries follow from it
// the same way on every engine.

#include "navigation/load_failure_pages.h"

#include <chrono>
#include <string>
#include <string_view>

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

// What started a try at an address that could not be reached.
enum class TryCause { Timer, NetworkBack, UsersWord };

// The lines on standard error when our page stands in for an unreachable
// address, and when a try at it fails again: the cause, the engine's or the
// try's own words, and the wait before the next try.
void report_unreachable(std::string const& address, UnreachableCause cause, std::string_view words,
    std::chrono::milliseconds next_try);
void report_still_unreachable(std::string const& address, TryCause tried, UnreachableCause cause,
    std::string_view words, std::chrono::milliseconds next_try);

}
