#include "shell/load_failure_pages.h"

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

TEST(CertificatePage, NamesEveryProblemInTheGivenOrderAndOffersNoWayPast)
{
    auto page = certificate_problem_page({ CertificateProblem::WrongName, CertificateProblem::Expired }, address);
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
    auto page = certificate_problem_page({}, address);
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
    EXPECT_TRUE(contains(html, "<p class=\"note\">a &quot;note&quot;</p>")) << html;
}

TEST(FailurePage, LeavesOutAnEmptyListAndNote)
{
    auto html = failure_page_html(FailurePage { "h", "e", {}, "", address });
    EXPECT_FALSE(contains(html, "<ul>")) << html;
    EXPECT_FALSE(contains(html, "class=\"note\"")) << html;
}
