#pragma once

// What our page says when the view cannot load an address: the service
// cannot be reached (and why), its certificate does not hold, or the engine
// cannot show what it got. The causes are the engine's errors sorted into
// what a user can understand and act on.

#include "shell/failure_page.h"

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

// `engine_message` is shown as a detail only when the cause says too little
// by itself (UnreachableCause::Other).
FailurePage unreachable_service_page(UnreachableCause cause, std::string const& engine_message,
    std::string retry_address);

FailurePage certificate_problem_page(std::vector<CertificateProblem> const& problems, std::string retry_address);

// Any other failure of a load: the engine's own words are all there is.
FailurePage unshowable_page(std::string const& engine_message, std::string retry_address);

}
