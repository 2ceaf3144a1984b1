#include "navigation/load_failure_pages.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace tallygrove::shell;

namespace {

constexpr char address[] = "https://app.example/inner";
constexpr char engine_message[] = "Could not connect: something odd";

bool contains(std::string const& text, std::string const& part)
{
    return text.find(part) != std::string::npos;
}

}

struct UnreachableCase {
    UnreachableCause cause;
    char const* reason;
    bool shows_engine_message;
};

class UnreachablePage : public testing::TestWithParam<UnreachableCase> { };

TEST_P(UnreachablePage, SaysWhyAndThatItTriesAgain)
{
    auto page = unreachable_service_page(GetParam().cause, engine_message, address);
    EXPECT_EQ(page.heading, "Tallygrove cannot reach its service");
    EXPECT_TRUE(contains(page.explanation, GetParam().reason)) << page.explanation;
    EXPECT_TRUE(contains(page.note, "tries again by itself")) << page.note;
    EXPECT_EQ(page.retry_address, address);
    auto html = failure_page_html(page);
    EXPECT_EQ(contains(html, engine_message), GetParam().shows_engine_message) << html;
    EXPECT_TRUE(contains(html, "href=\"https://app.example/inner\">Try again</a>")) << html;
}

INSTANTIATE_TEST_SUITE_P(Causes, UnreachablePage,
    testing::Values(UnreachableCase { UnreachableCause::NoNetwork, "not connected to a network", false },
        UnreachableCase { UnreachableCause::NameNotResolved, "name of the service's server could not be found", false },
        UnreachableCase { UnreachableCause::ConnectionRefused, "refused the connection", false },
        UnreachableCase { UnreachableCause::TimedOut, "did not answer in time", false },
        UnreachableCase { UnreachableCause::ConnectionLost, "broke off", false },
        UnreachableCase { UnreachableCause::Other, "connection to the service failed", true }));

TEST(UnreachablePage, EachCauseReadsDifferently)
{
    std::vector<std::string> seen;
    for (auto cause : { UnreachableCause::NoNetwork, UnreachableCause::NameNotResolved,
             UnreachableCause::ConnectionRefused, UnreachableCause::TimedOut, UnreachableCause::ConnectionLost,
             UnreachableCause::Other }) {
        auto explanation = unreachable_service_page(cause, "", address).explanation;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), explanation), 0) << explanation;
        seen.push_back(explanation);
    }
}

// The note says what the program will do, and only a missing network is
// something it hears of coming back.
TEST(UnreachablePage, PromisesTheNetworksReturnOnlyWhenTheNetworkIsMissing)
{
    for (auto cause : { UnreachableCause::NameNotResolved, UnreachableCause::ConnectionRefused,
             UnreachableCause::TimedOut, UnreachableCause::ConnectionLost, UnreachableCause::Other }) {
        for (auto const& site : { FailedSite {}, FailedSite { "other.example" } }) {
            auto note = unreachable_service_page(cause, "", address, site).note;
            EXPECT_TRUE(contains(note, "tries again by itself")) << note;
            EXPECT_FALSE(contains(note, "network")) << note;
        }
    }
    auto note = unreachable_service_page(UnreachableCause::NoNetwork, "", address).note;
    EXPECT_TRUE(contains(note, "at once when the network comes back")) << note;
}

// After a try that failed, the page changes its status line in place, and
// its reason and note only when the try found another cause than the one it
// gives, in the words for the site that failed.
TEST(UnreachablePage, AFailedTryChangesTheReasonOnlyWhenTheCauseChanged)
{
    auto same = failed_try_change(UnreachableCause::ConnectionRefused, UnreachableCause::ConnectionRefused, {},
        std::chrono::seconds(4));
    EXPECT_EQ(same.progress, tried_in_vain_text());
    EXPECT_EQ(same.countdown, countdown_text(std::chrono::seconds(4)));
    EXPECT_FALSE(same.explanation.has_value());
    EXPECT_FALSE(same.note.has_value());

    FailedSite other { "other.example" };
    auto changed = failed_try_change(UnreachableCause::NoNetwork, UnreachableCause::TimedOut, other,
        std::chrono::seconds(8));
    EXPECT_EQ(changed.countdown, countdown_text(std::chrono::seconds(8)));
    EXPECT_EQ(changed.explanation, unreachable_explanation(UnreachableCause::NoNetwork, other));
    EXPECT_EQ(changed.note, unreachable_note(UnreachableCause::NoNetwork, other));
    EXPECT_NE(changed.explanation, unreachable_explanation(UnreachableCause::TimedOut, other));
}

struct OtherSiteCase {
    UnreachableCause cause;
    char const* explanation;
};

class OtherSiteUnreachablePage : public testing::TestWithParam<OtherSiteCase> { };

// A page of another site that fails is that site's failure, not the
// application's: the page names the host and never speaks of the service.
TEST_P(OtherSiteUnreachablePage, NamesTheHostAndNotTheService)
{
    auto page = unreachable_service_page(GetParam().cause, "", "https://other.example:8444/x",
        FailedSite { "other.example" });
    EXPECT_EQ(page.heading, "Tallygrove cannot reach other.example");
    EXPECT_EQ(page.explanation, GetParam().explanation);
    for (auto const& text : { page.heading, page.explanation, page.note }) {
        EXPECT_FALSE(contains(text, "its service")) << text;
        EXPECT_FALSE(contains(text, "the service")) << text;
    }
    EXPECT_EQ(unreachable_explanation(GetParam().cause, FailedSite { "other.example" }), page.explanation);
}

INSTANTIATE_TEST_SUITE_P(Causes, OtherSiteUnreachablePage,
    testing::Values(OtherSiteCase { UnreachableCause::NoNetwork, "This computer is not connected to a network." },
        OtherSiteCase { UnreachableCause::NameNotResolved,
            "The name other.example could not be found. The network may be down, or its name service may not be "
            "answering." },
        OtherSiteCase { UnreachableCause::ConnectionRefused,
            "The server of other.example refused the connection. The site may be down or restarting." },
        OtherSiteCase { UnreachableCause::TimedOut, "The server of other.example did not answer in time." },
        OtherSiteCase { UnreachableCause::ConnectionLost, "The connection to other.example broke off." },
        OtherSiteCase { UnreachableCause::Other, "The connection to other.example failed." }));

TEST(CertificatePage, NamesTheHostAndWhomToTell)
{
    auto own = certificate_problem_page({ CertificateProblem::UnknownIssuer }, address, "app.example");
    EXPECT_EQ(own.heading, "Tallygrove cannot verify its service");
    EXPECT_EQ(own.explanation, "The connection to app.example is not private, so Tallygrove did not open it. If this "
                               "keeps happening, tell whoever runs app.example.");
    // Curly quotes, as in the bars.
    EXPECT_TRUE(contains(own.note, "\u201cTry again\u201d")) << own.note;
    EXPECT_FALSE(contains(own.note, "\"")) << own.note;

    auto other = certificate_problem_page({ CertificateProblem::Expired }, "https://other.example/",
        "other.example", FailedSite { "other.example" });
    EXPECT_EQ(other.heading, "Tallygrove cannot verify other.example");
    EXPECT_TRUE(contains(other.explanation, "tell whoever runs other.example.")) << other.explanation;
}

TEST(CertificatePage, NamesEveryProblemInTheGivenOrderAndOffersNoWayPast)
{
    auto page = certificate_problem_page({ CertificateProblem::WrongName, CertificateProblem::Expired }, address,
        "app.example");
    EXPECT_EQ(page.heading, "Tallygrove cannot verify its service");
    ASSERT_EQ(page.details.size(), 2u);
    EXPECT_TRUE(contains(page.details[0], "another name")) << page.details[0];
    EXPECT_TRUE(contains(page.details[1], "expired")) << page.details[1];
    EXPECT_TRUE(contains(page.note, "no way past")) << page.note;
    auto html = failure_page_html(page);
    EXPECT_TRUE(contains(html, "<ul><li>The certificate was issued for another name")) << html;
    // Plain HTML: nothing in it could accept the certificate.
    EXPECT_FALSE(contains(html, "<script")) << html;
    EXPECT_FALSE(contains(html, "<form")) << html;
}

TEST(CertificatePage, WithoutAKnownProblemSaysTheCertificateCouldNotBeChecked)
{
    auto page = certificate_problem_page({}, address, "app.example");
    ASSERT_EQ(page.details.size(), 1u);
    EXPECT_EQ(page.details[0], "The certificate could not be checked.");
}

TEST(UnshowablePage, ShowsTheEnginesWordsWhenThereAreAny)
{
    EXPECT_EQ(unshowable_page("Content type not shown", address).details,
        std::vector<std::string> { "Content type not shown" });
    EXPECT_TRUE(unshowable_page("", address).details.empty());
}

TEST(FailurePage, DetailsAndNoteAreEscaped)
{
    FailurePage page { "h", "e", { "<i>one</i>", "two & three" }, "a \"note\"", address };
    auto html = failure_page_html(page);
    EXPECT_TRUE(contains(html, "<ul><li>&lt;i&gt;one&lt;/i&gt;</li><li>two &amp; three</li></ul>")) << html;
    EXPECT_TRUE(contains(html, "<p class=\"note\" id=\"note\">a &quot;note&quot;</p>")) << html;
}

TEST(FailurePage, LeavesOutAnEmptyListAndNote)
{
    auto html = failure_page_html(FailurePage { "h", "e", {}, "", address });
    EXPECT_FALSE(contains(html, "<ul>")) << html;
    EXPECT_FALSE(contains(html, "class=\"note\"")) << html;
}
