#include "engines/webview2/webview2_load_error.h"

#include <array>

namespace tallygrove::shell {
namespace {

struct StatusMeaning {
    COREWEBVIEW2_WEB_ERROR_STATUS status;
    LoadErrorReading reading;
    char const* words;
};

constexpr auto not_a_failure = LoadErrorReading { LoadErrorKind::NotAFailure };
constexpr auto certificate = LoadErrorReading { LoadErrorKind::Certificate };
constexpr auto unshowable = LoadErrorReading { LoadErrorKind::Unshowable };

constexpr LoadErrorReading unreachable(UnreachableCause cause)
{
    return { LoadErrorKind::Unreachable, cause };
}

// How the engine documents each status, and what it means here. The engine
// does not document which network error gives which status; the meanings
// follow its descriptions.
constexpr std::array<StatusMeaning, 19> meanings { {
    { COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, unreachable(UnreachableCause::Other), "an unknown error occurred" },
    { COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT, certificate,
        "the certificate's common name does not match the address" },
    { COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED, certificate, "the certificate has expired" },
    // Our own certificate, which the program never offers: nothing to try again.
    { COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS, unshowable,
        "the client certificate contains errors" },
    { COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED, certificate, "the certificate has been revoked" },
    { COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID, certificate, "the certificate is not valid" },
    { COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE, unreachable(UnreachableCause::Other),
        "the host is unreachable" },
    { COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT, unreachable(UnreachableCause::TimedOut), "the connection timed out" },
    // A proxy or a service that is restarting says such things for a while.
    { COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE, unreachable(UnreachableCause::Other),
        "the server returned an invalid or unrecognized response" },
    // Every navigation that turns into a download ends so, as does one that
    // another replaced.
    { COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, not_a_failure, "the connection was aborted" },
    { COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET, unreachable(UnreachableCause::ConnectionLost),
        "the connection was reset" },
    { COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED, unreachable(UnreachableCause::NoNetwork),
        "the internet connection has been lost" },
    { COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT, unreachable(UnreachableCause::ConnectionRefused),
        "a connection to the destination was not established" },
    { COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED, unreachable(UnreachableCause::NameNotResolved),
        "the host name could not be resolved" },
    // Our own cancels (a link handed to the browser) and the user's end so.
    { COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, not_a_failure, "the operation was canceled" },
    { COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED, unshowable, "the redirect failed" },
    { COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR, unshowable, "an unexpected error occurred" },
    { COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED, unshowable,
        "the server asks for credentials" },
    { COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED, unshowable,
        "the proxy asks for credentials" },
} };

StatusMeaning const* meaning_of(COREWEBVIEW2_WEB_ERROR_STATUS status)
{
    for (auto const& meaning : meanings) {
        if (meaning.status == status)
            return &meaning;
    }
    return nullptr;
}

}

LoadErrorReading read_web_error(COREWEBVIEW2_WEB_ERROR_STATUS status, int http_status)
{
    if (http_status > 0)
        return not_a_failure;
    auto const* meaning = meaning_of(status);
    // A status newer than this program: the engine's own words are all there is.
    return meaning != nullptr ? meaning->reading : unshowable;
}

std::vector<CertificateProblem> certificate_problems(COREWEBVIEW2_WEB_ERROR_STATUS status)
{
    switch (status) {
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT:
        return { CertificateProblem::WrongName };
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED:
        return { CertificateProblem::Expired };
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED:
        return { CertificateProblem::Revoked };
    // The engine's one status for an unknown issuer, a weak signature, a
    // broken name constraint and more: nothing narrower can be said.
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID:
        return { CertificateProblem::Other };
    default:
        return {};
    }
}

std::string web_error_words(COREWEBVIEW2_WEB_ERROR_STATUS status)
{
    auto const* meaning = meaning_of(status);
    std::string words = meaning != nullptr ? meaning->words : "an error this program does not know";
    return words + " (WebErrorStatus " + std::to_string(static_cast<int>(status)) + ")";
}

}
