#include "shell/webkit/webkit_load_error.h"

#include <gtest/gtest.h>
#include <memory>

using namespace tallygrove::shell;

namespace {

struct ErrorCase {
    char const* name;
    GQuark (*domain)();
    int code;
    LoadErrorKind kind;
    UnreachableCause cause;
};

GQuark policy_domain() { return WEBKIT_POLICY_ERROR; }
GQuark network_domain() { return WEBKIT_NETWORK_ERROR; }
GQuark io_domain() { return G_IO_ERROR; }
GQuark resolver_domain() { return G_RESOLVER_ERROR; }
GQuark tls_domain() { return G_TLS_ERROR; }
GQuark file_domain() { return G_FILE_ERROR; }

using ErrorHandle = std::unique_ptr<GError, decltype(&g_error_free)>;

ErrorHandle make(ErrorCase const& c)
{
    return ErrorHandle(g_error_new_literal(c.domain(), c.code, "engine words"), &g_error_free);
}

constexpr auto NotAFailure = LoadErrorKind::NotAFailure;
constexpr auto Unreachable = LoadErrorKind::Unreachable;
constexpr auto Unshowable = LoadErrorKind::Unshowable;
constexpr auto AnyCause = UnreachableCause::Other;

}

class LoadErrorReadingCase : public testing::TestWithParam<ErrorCase> { };

TEST_P(LoadErrorReadingCase, SortsTheEnginesErrorWithANetwork)
{
    auto error = make(GetParam());
    auto reading = read_load_error(error.get(), NetworkPresence::Available);
    EXPECT_EQ(reading.kind, GetParam().kind);
    if (GetParam().kind == Unreachable) {
        EXPECT_EQ(reading.cause, GetParam().cause);
    }
}

TEST_P(LoadErrorReadingCase, BlamesAMissingNetworkOnlyForNetworkErrors)
{
    auto error = make(GetParam());
    auto reading = read_load_error(error.get(), NetworkPresence::Missing);
    EXPECT_EQ(reading.kind, GetParam().kind);
    if (GetParam().kind == Unreachable) {
        EXPECT_EQ(reading.cause, UnreachableCause::NoNetwork);
    }
}

INSTANTIATE_TEST_SUITE_P(Errors, LoadErrorReadingCase,
    testing::Values(
        ErrorCase { "diverted_navigation", policy_domain, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE,
            NotAFailure, AnyCause },
        ErrorCase { "cannot_show_type", policy_domain, WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE, Unshowable, AnyCause },
        ErrorCase { "engine_cancel", network_domain, WEBKIT_NETWORK_ERROR_CANCELLED, NotAFailure, AnyCause },
        ErrorCase { "unknown_protocol", network_domain, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, Unshowable, AnyCause },
        ErrorCase { "transport", network_domain, WEBKIT_NETWORK_ERROR_TRANSPORT, Unreachable, AnyCause },
        ErrorCase { "socket_cancel", io_domain, G_IO_ERROR_CANCELLED, NotAFailure, AnyCause },
        ErrorCase { "refused", io_domain, G_IO_ERROR_CONNECTION_REFUSED, Unreachable,
            UnreachableCause::ConnectionRefused },
        ErrorCase { "timed_out", io_domain, G_IO_ERROR_TIMED_OUT, Unreachable, UnreachableCause::TimedOut },
        ErrorCase { "network_unreachable", io_domain, G_IO_ERROR_NETWORK_UNREACHABLE, Unreachable,
            UnreachableCause::NoNetwork },
        ErrorCase { "closed", io_domain, G_IO_ERROR_CONNECTION_CLOSED, Unreachable, UnreachableCause::ConnectionLost },
        ErrorCase { "host_unreachable", io_domain, G_IO_ERROR_HOST_UNREACHABLE, Unreachable, UnreachableCause::Other },
        ErrorCase { "name_not_found", resolver_domain, G_RESOLVER_ERROR_NOT_FOUND, Unreachable,
            UnreachableCause::NameNotResolved },
        ErrorCase { "resolver_busy", resolver_domain, G_RESOLVER_ERROR_TEMPORARY_FAILURE, Unreachable,
            UnreachableCause::NameNotResolved },
        ErrorCase { "not_tls", tls_domain, G_TLS_ERROR_NOT_TLS, Unreachable, UnreachableCause::Other },
        ErrorCase { "foreign_domain", file_domain, G_FILE_ERROR_NOENT, Unshowable, AnyCause }),
    [](auto const& info) { return std::string(info.param.name); });

TEST(LoadErrorReading, NoErrorAtAllIsShownAsUnshowable)
{
    EXPECT_EQ(read_load_error(nullptr, NetworkPresence::Available).kind, LoadErrorKind::Unshowable);
}

// Whatever the flags, the problems come in one fixed order (the page lists
// them so), each flag names a problem of its own, and no flag names none.
TEST(CertificateProblems, NamesEachFlagInAFixedOrder)
{
    using enum CertificateProblem;
    auto flags_of = [](std::initializer_list<GTlsCertificateFlags> flags) {
        unsigned combined = 0;
        for (auto flag : flags)
            combined |= flag;
        return static_cast<GTlsCertificateFlags>(combined);
    };
    struct Case {
        char const* name;
        GTlsCertificateFlags flags;
        std::vector<CertificateProblem> problems;
    };
    std::vector<Case> cases {
        { "three, given out of order",
            flags_of({ G_TLS_CERTIFICATE_EXPIRED, G_TLS_CERTIFICATE_UNKNOWN_CA, G_TLS_CERTIFICATE_BAD_IDENTITY }),
            { UnknownIssuer, WrongName, Expired } },
        { "every flag GLib defines", G_TLS_CERTIFICATE_VALIDATE_ALL,
            { UnknownIssuer, WrongName, NotYetValid, Expired, Revoked, Insecure, Other } },
        { "not yet valid and revoked", flags_of({ G_TLS_CERTIFICATE_REVOKED, G_TLS_CERTIFICATE_NOT_ACTIVATED }),
            { NotYetValid, Revoked } },
        { "insecure alone", G_TLS_CERTIFICATE_INSECURE, { Insecure } },
        { "a generic error alone", G_TLS_CERTIFICATE_GENERIC_ERROR, { Other } },
        { "none", static_cast<GTlsCertificateFlags>(0), {} },
    };
    for (auto const& [name, flags, problems] : cases)
        EXPECT_EQ(certificate_problems(flags), problems) << name;
}
