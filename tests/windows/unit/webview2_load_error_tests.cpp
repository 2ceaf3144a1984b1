// How the WebView2 view reads the engine's failed navigations, checked
// against the table of failed loads that the Linux engine's test shares
// (tests/shared/load_failure_cases.json); and how a try in the background
// reads WinHTTP's errors.

#include "engines/webview2/webview2_load_error.h"
#include "shell/win32/win32_server_probe.h"

#include "load_failure_cases.h"

#include <winhttp.h>

using namespace tallygrove::shell;
using namespace tallygrove::shell::testing_table;

namespace {

COREWEBVIEW2_WEB_ERROR_STATUS status_named(std::string const& name)
{
    return named<COREWEBVIEW2_WEB_ERROR_STATUS>(
        {
            { "UNKNOWN", COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN },
            { "CERTIFICATE_COMMON_NAME_IS_INCORRECT",
                COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT },
            { "CERTIFICATE_EXPIRED", COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED },
            { "CLIENT_CERTIFICATE_CONTAINS_ERRORS", COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS },
            { "CERTIFICATE_REVOKED", COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED },
            { "CERTIFICATE_IS_INVALID", COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID },
            { "SERVER_UNREACHABLE", COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE },
            { "TIMEOUT", COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT },
            { "ERROR_HTTP_INVALID_SERVER_RESPONSE", COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE },
            { "CONNECTION_ABORTED", COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED },
            { "CONNECTION_RESET", COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET },
            { "DISCONNECTED", COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED },
            { "CANNOT_CONNECT", COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT },
            { "HOST_NAME_NOT_RESOLVED", COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED },
            { "OPERATION_CANCELED", COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED },
            { "REDIRECT_FAILED", COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED },
            { "UNEXPECTED_ERROR", COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR },
            { "VALID_AUTHENTICATION_CREDENTIALS_REQUIRED",
                COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED },
            { "VALID_PROXY_AUTHENTICATION_REQUIRED",
                COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED },
        },
        name);
}

}

class SharedLoadFailureCase : public testing::TestWithParam<nlohmann::json> { };

TEST_P(SharedLoadFailureCase, ReadsTheEnginesStatusAsTheTableSays)
{
    auto const& engine = GetParam().at("webview2");
    auto status = status_named(engine.at("status"));
    auto reading = read_web_error(status, engine.value("http_status", 0));
    EXPECT_EQ(reading.kind, reading_named(GetParam().at("reading")));
    if (reading.kind == LoadErrorKind::Unreachable) {
        EXPECT_EQ(reading.cause, cause_named(GetParam().at("cause")));
        EXPECT_EQ(unreachable_service_page(reading.cause, web_error_words(status), "https://localhost:8443/")
                      .explanation,
            GetParam().at("explanation").get<std::string>());
    }
    // Only a certificate's status names a certificate's problem.
    EXPECT_TRUE(certificate_problems(status).empty());
}

INSTANTIATE_TEST_SUITE_P(Table, SharedLoadFailureCase, testing::ValuesIn(cases_of("cases", "webview2")), case_name);

class SharedCertificateCase : public testing::TestWithParam<nlohmann::json> { };

TEST_P(SharedCertificateCase, AStatusOfTheCertificateShowsTheCertificatePageWithTheTablesProblem)
{
    auto status = status_named(GetParam().at("webview2"));
    EXPECT_EQ(read_web_error(status, 0).kind, LoadErrorKind::Certificate);
    auto problems = certificate_problems(status);
    EXPECT_EQ(problems, problems_named(GetParam().at("problems")));
    EXPECT_EQ(certificate_problem_page(problems, "https://localhost:8443/", "localhost").details,
        GetParam().at("details").get<std::vector<std::string>>());
}

INSTANTIATE_TEST_SUITE_P(Table, SharedCertificateCase, testing::ValuesIn(cases_of("certificates", "webview2")),
    case_name);

TEST(WebErrorReading, EveryStatusOfTheSdkIsKnownAndAServersAnswerIsNeverOurs)
{
    for (int status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
         status <= COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED; ++status) {
        auto typed = static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(status);
        EXPECT_EQ(web_error_words(typed).find("does not know"), std::string::npos) << status;
        EXPECT_EQ(read_web_error(typed, 500).kind, LoadErrorKind::NotAFailure) << status;
    }
    // A status newer than the program: its page does not come back by itself.
    auto newer
        = static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED + 1);
    EXPECT_EQ(read_web_error(newer, 0).kind, LoadErrorKind::Unshowable);
    EXPECT_NE(web_error_words(newer).find("does not know"), std::string::npos);
}

TEST(ServerProbe, WinHttpsErrorsReadAsTheCauseOnThePageOrAsAnAnswer)
{
    struct Case {
        unsigned long error;
        bool answered;
        UnreachableCause cause;
    };
    for (auto [error, answered, cause] : {
             Case { ERROR_WINHTTP_CANNOT_CONNECT, false, UnreachableCause::ConnectionRefused },
             Case { ERROR_WINHTTP_NAME_NOT_RESOLVED, false, UnreachableCause::NameNotResolved },
             Case { ERROR_WINHTTP_TIMEOUT, false, UnreachableCause::TimedOut },
             Case { ERROR_WINHTTP_CONNECTION_ERROR, false, UnreachableCause::ConnectionLost },
             Case { ERROR_WINHTTP_INVALID_SERVER_RESPONSE, false, UnreachableCause::Other },
             // A certificate the engine will judge, or Wine's word for the same.
             Case { ERROR_WINHTTP_SECURE_FAILURE, true, UnreachableCause::Other },
             Case { ERROR_WINHTTP_SECURE_CHANNEL_ERROR, true, UnreachableCause::Other },
             Case { ERROR_WINHTTP_SECURE_CERT_CN_INVALID, true, UnreachableCause::Other },
         }) {
        auto answer = read_probe_error(error);
        EXPECT_EQ(answer.answered, answered) << error;
        if (!answered) {
            EXPECT_EQ(answer.cause, cause) << error;
            EXPECT_NE(answer.message.find(std::to_string(error)), std::string::npos) << answer.message;
        }
    }
}
