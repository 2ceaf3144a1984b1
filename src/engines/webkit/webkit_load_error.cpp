#include "engines/webkit/webkit_load_error.h"

#include <array>
#include <utility>

namespace tallygrove::shell {
namespace {

LoadErrorReading unreachable(UnreachableCause cause)
{
    return { LoadErrorKind::Unreachable, cause };
}

LoadErrorReading read_io_error(int code)
{
    switch (code) {
    case G_IO_ERROR_CANCELLED:
        return { LoadErrorKind::NotAFailure };
    case G_IO_ERROR_CONNECTION_REFUSED:
        return unreachable(UnreachableCause::ConnectionRefused);
    case G_IO_ERROR_TIMED_OUT:
        return unreachable(UnreachableCause::TimedOut);
    case G_IO_ERROR_NETWORK_UNREACHABLE:
        return unreachable(UnreachableCause::NoNetwork);
    // The same code as G_IO_ERROR_BROKEN_PIPE.
    case G_IO_ERROR_CONNECTION_CLOSED:
    case G_IO_ERROR_PARTIAL_INPUT:
        return unreachable(UnreachableCause::ConnectionLost);
    default:
        return unreachable(UnreachableCause::Other);
    }
}

LoadErrorReading read_by_domain(GError const* error)
{
    if (error->domain == WEBKIT_POLICY_ERROR) {
        // Every diverted navigation and every download ends its load so.
        if (error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)
            return { LoadErrorKind::NotAFailure };
        return { LoadErrorKind::Unshowable };
    }
    if (error->domain == WEBKIT_NETWORK_ERROR) {
        switch (error->code) {
        case WEBKIT_NETWORK_ERROR_CANCELLED:
            return { LoadErrorKind::NotAFailure };
        case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL:
        case WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST:
            return { LoadErrorKind::Unshowable };
        default:
            return unreachable(UnreachableCause::Other);
        }
    }
    if (error->domain == G_IO_ERROR)
        return read_io_error(error->code);
    if (error->domain == G_RESOLVER_ERROR) {
        if (error->code == G_RESOLVER_ERROR_NOT_FOUND || error->code == G_RESOLVER_ERROR_TEMPORARY_FAILURE)
            return unreachable(UnreachableCause::NameNotResolved);
        return unreachable(UnreachableCause::Other);
    }
    // A handshake that failed for a reason other than the certificate, such as
    // a server that does not speak TLS on that port.
    if (error->domain == G_TLS_ERROR)
        return unreachable(UnreachableCause::Other);
    return { LoadErrorKind::Unshowable };
}

}

LoadErrorReading read_load_error(GError const* error, NetworkPresence network)
{
    if (error == nullptr)
        return { LoadErrorKind::Unshowable };
    auto reading = read_by_domain(error);
    if (reading.kind == LoadErrorKind::Unreachable && network == NetworkPresence::Missing)
        reading.cause = UnreachableCause::NoNetwork;
    return reading;
}

std::vector<CertificateProblem> certificate_problems(GTlsCertificateFlags flags)
{
    constexpr std::array<std::pair<GTlsCertificateFlags, CertificateProblem>, 7> known { {
        { G_TLS_CERTIFICATE_UNKNOWN_CA, CertificateProblem::UnknownIssuer },
        { G_TLS_CERTIFICATE_BAD_IDENTITY, CertificateProblem::WrongName },
        { G_TLS_CERTIFICATE_NOT_ACTIVATED, CertificateProblem::NotYetValid },
        { G_TLS_CERTIFICATE_EXPIRED, CertificateProblem::Expired },
        { G_TLS_CERTIFICATE_REVOKED, CertificateProblem::Revoked },
        { G_TLS_CERTIFICATE_INSECURE, CertificateProblem::Insecure },
        { G_TLS_CERTIFICATE_GENERIC_ERROR, CertificateProblem::Other },
    } };
    std::vector<CertificateProblem> problems;
    for (auto [flag, problem] : known) {
        if ((flags & flag) != 0)
            problems.push_back(problem);
    }
    return problems;
}

}
