#pragma once

// What our page says when the view cannot load an address: the service
// cannot be reached (and why), its certificate does not hold, or the engine
// cannot show what it got. The causes are the engine's errors sorted into
// what a user can understand and act on.

#include "navigation/failure_page.h"

#include <chrono>
#include <string>
#include <vector>

namespace tallygrove::shell {

// Why the service could not be reached.
enum class UnreachableCause {
    // The system knows of no network at all.
    NoNetwork,
    // The server's name does not resolve.
    NameNotResolved,
    // The server's machine answered, and no service listens there.
    ConnectionRefused,
    TimedOut,
    // A connection was made and broke off.
    ConnectionLost,
    Other,
};

// One reason why a certificate was not accepted; a certificate may have several.
enum class CertificateProblem {
    UnknownIssuer,
    WrongName,
    NotYetValid,
    Expired,
    Revoked,
    Insecure,
    Other,
};

// Whose page failed: the application's own, or another site's, which the
// page names by its host so that the user does not blame the application.
struct FailedSite {
    // Empty for the application's own origin.
    std::string other_host {};
};

// `engine_message` is shown as a detail only when the cause says too little
// by itself (UnreachableCause::Other).
FailurePage unreachable_service_page(UnreachableCause cause, std::string const& engine_message,
    std::string retry_address, FailedSite const& site = {});

// What the unreachable page says of the cause and of what happens next, for
// a page that is already shown and only changes its words.
std::string unreachable_explanation(UnreachableCause cause, FailedSite const& site = {});
std::string unreachable_note(UnreachableCause cause, FailedSite const& site = {});

// What a page that is already shown changes after a try that failed: its
// status line, and its reason and note when `cause` is not the one it gives.
FailurePageChange failed_try_change(UnreachableCause cause, UnreachableCause shown, FailedSite const& site,
    std::chrono::milliseconds next_try);

// `host` is the one whose certificate did not hold.
FailurePage certificate_problem_page(std::vector<CertificateProblem> const& problems, std::string retry_address,
    std::string const& host, FailedSite const& site = {});

// Any other failure of a load: the engine's own words are all there is.
FailurePage unshowable_page(std::string const& engine_message, std::string retry_address);

}
