#include "engines/webkit/webkit_load_error.h"

#include "load_failure_cases.h"
#include "navigation/load_failure_pages.h"

#include <gtest/gtest.h>
#include <memory>

using namespace tallygrove::shell;
using namespace tallygrove::shell::testing_table;

namespace {

using ErrorHandle = std::unique_ptr<GError, decltype(&g_error_free)>;

// The engine's error a case of the shared table names, by the names of
// WebKit's and GLib's headers.
ErrorHandle error_of(nlohmann::json const& webkit)
{
    std::map<std::string, GQuark> domains { { "G_IO_ERROR", G_IO_ERROR }, { "G_RESOLVER_ERROR", G_RESOLVER_ERROR },
        { "G_TLS_ERROR", G_TLS_ERROR }, { "G_FILE_ERROR", G_FILE_ERROR },
        { "WEBKIT_POLICY_ERROR", WEBKIT_POLICY_ERROR }, { "WEBKIT_NETWORK_ERROR", WEBKIT_NETWORK_ERROR } };
    std::map<std::string, int> codes { { "G_IO_ERROR_CONNECTION_REFUSED", G_IO_ERROR_CONNECTION_REFUSED },
        { "G_IO_ERROR_TIMED_OUT", G_IO_ERROR_TIMED_OUT },
        { "G_IO_ERROR_NETWORK_UNREACHABLE", G_IO_ERROR_NETWORK_UNREACHABLE },
        { "G_IO_ERROR_CONNECTION_CLOSED", G_IO_ERROR_CONNECTION_CLOSED },
        { "G_IO_ERROR_HOST_UNREACHABLE", G_IO_ERROR_HOST_UNREACHABLE },
        { "G_IO_ERROR_CANCELLED", G_IO_ERROR_CANCELLED },
        { "G_RESOLVER_ERROR_NOT_FOUND", G_RESOLVER_ERROR_NOT_FOUND },
        { "G_RESOLVER_ERROR_TEMPORARY_FAILURE", G_RESOLVER_ERROR_TEMPORARY_FAILURE },
        { "G_TLS_ERROR_NOT_TLS", G_TLS_ERROR_NOT_TLS }, { "G_FILE_ERROR_NOENT", G_FILE_ERROR_NOENT },
        { "WEBKIT_NETWORK_ERROR_TRANSPORT", WEBKIT_NETWORK_ERROR_TRANSPORT },
        { "WEBKIT_NETWORK_ERROR_CANCELLED", WEBKIT_NETWORK_ERROR_CANCELLED },
        { "WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL", WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL },
        { "WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE",
            WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE },
        { "WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE", WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE } };
    return ErrorHandle(g_error_new_literal(named(domains, webkit.at("domain").get<std::string>()),
                           named(codes, webkit.at("code").get<std::string>()), "engine words"),
        &g_error_free);
}

GTlsCertificateFlags certificate_flags_named(nlohmann::json const& names)
{
    std::map<std::string, GTlsCertificateFlags> known {
        { "G_TLS_CERTIFICATE_UNKNOWN_CA", G_TLS_CERTIFICATE_UNKNOWN_CA },
        { "G_TLS_CERTIFICATE_BAD_IDENTITY", G_TLS_CERTIFICATE_BAD_IDENTITY },
        { "G_TLS_CERTIFICATE_NOT_ACTIVATED", G_TLS_CERTIFICATE_NOT_ACTIVATED },
        { "G_TLS_CERTIFICATE_EXPIRED", G_TLS_CERTIFICATE_EXPIRED },
        { "G_TLS_CERTIFICATE_REVOKED", G_TLS_CERTIFICATE_REVOKED },
        { "G_TLS_CERTIFICATE_GENERIC_ERROR", G_TLS_CERTIFICATE_GENERIC_ERROR } };
    unsigned combined = 0;
    for (auto const& name : names)
        combined |= named(known, name.get<std::string>());
    return static_cast<GTlsCertificateFlags>(combined);
}

}

// Each case of the table that WebKit has an error for.
class SharedLoadFailureCase : public testing::TestWithParam<nlohmann::json> { };

TEST_P(SharedLoadFailureCase, SortsTheEnginesErrorWithANetwork)
{
    auto const& c = GetParam();
    auto error = error_of(c.at("webkit"));
    auto reading = read_load_error(error.get(), NetworkPresence::Available);
    EXPECT_EQ(reading.kind, reading_named(c.at("reading")));
    if (reading.kind == LoadErrorKind::Unreachable) {
        EXPECT_EQ(reading.cause, cause_named(c.at("cause")));
        // The page says so in the table's words.
        EXPECT_EQ(unreachable_service_page(reading.cause, "engine words", "https://localhost:8443/").explanation,
            c.at("explanation").get<std::string>());
    }
}

TEST_P(SharedLoadFailureCase, BlamesAMissingNetworkOnlyForNetworkErrors)
{
    auto const& c = GetParam();
    auto error = error_of(c.at("webkit"));
    auto reading = read_load_error(error.get(), NetworkPresence::Missing);
    EXPECT_EQ(reading.kind, reading_named(c.at("reading")));
    if (reading.kind == LoadErrorKind::Unreachable) {
        EXPECT_EQ(reading.cause, UnreachableCause::NoNetwork);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SharedLoadFailureCase, testing::ValuesIn(cases_of("cases", "webkit")), case_name);

class SharedCertificateCase : public testing::TestWithParam<nlohmann::json> { };

TEST_P(SharedCertificateCase, EachFlagNamesTheTablesProblemAndThePageListsIt)
{
    auto const& c = GetParam();
    auto problems = certificate_problems(certificate_flags_named(c.at("webkit")));
    EXPECT_EQ(problems, problems_named(c.at("problems")));
    auto page = certificate_problem_page(problems, "https://localhost:8443/", "localhost");
    EXPECT_EQ(page.details, c.at("details").get<std::vector<std::string>>());
}

INSTANTIATE_TEST_SUITE_P(Table, SharedCertificateCase, testing::ValuesIn(cases_of("certificates", "webkit")),
    case_name);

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
