#include "navigation/failure_page.h"

#include <gtest/gtest.h>

using namespace tallygrove::shell;

TEST(FailurePage, TryAgainLeadsToTheGivenAddress)
{
    auto html = failure_page_html(web_process_failure_page("https://app.example/inner/page"));
    EXPECT_NE(html.find("<a class=\"retry\" role=\"button\" href=\"https://app.example/inner/page\">Try again</a>"),
        std::string::npos)
        << html;
    EXPECT_NE(html.find("<title>The page stopped working</title>"), std::string::npos) << html;
    // Plain HTML: it must work in a view whose scripts are off.
    EXPECT_EQ(html.find("<script"), std::string::npos) << html;
}

TEST(FailurePage, EscapesEveryPart)
{
    FailurePage page { .heading = "<b>&", .explanation = "it's \"odd\"",
        .retry_address = "https://app.example/?a=1&b=\"><script>" };
    auto html = failure_page_html(page);
    EXPECT_NE(html.find("<h1>&lt;b&gt;&amp;</h1>"), std::string::npos) << html;
    EXPECT_NE(html.find("<p id=\"explanation\">it&#39;s &quot;odd&quot;</p>"), std::string::npos) << html;
    EXPECT_NE(html.find("href=\"https://app.example/?a=1&amp;b=&quot;&gt;&lt;script&gt;\""), std::string::npos) << html;
    EXPECT_EQ(html.find("<script"), std::string::npos) << html;
}

// The page's words change in place, by their elements' ids; a screen reader
// hears the status line, and not the countdown that changes every second.
TEST(FailurePage, HasALiveStatusLineWithAQuietCountdown)
{
    FailurePage page { .heading = "h", .explanation = "e", .note = "n", .retry_address = "https://app.example/",
        .progress = "p<", .countdown = "Trying again in 12 s" };
    auto html = failure_page_html(page);
    EXPECT_NE(html.find("<p class=\"status\" role=\"status\" aria-live=\"polite\"><span id=\"progress\">p&lt;</span> "
                        "<span id=\"countdown\" aria-live=\"off\">Trying again in 12 s</span></p>"),
        std::string::npos)
        << html;
    EXPECT_NE(html.find("<p id=\"explanation\">e</p>"), std::string::npos) << html;
    EXPECT_NE(html.find("id=\"note\">n</p>"), std::string::npos) << html;
    EXPECT_NE(html.find("max-width:40em"), std::string::npos) << html;
}

TEST(FailurePage, ChangeScriptSetsOnlyWhatIsGivenAndQuotesItForScript)
{
    auto script = failure_page_change_script({ .progress = "it's \"done\"</script>\n", .countdown = "" });
    EXPECT_NE(script.find("\"progress\":\"it's \\\"done\\\"</script>\\n\""), std::string::npos) << script;
    EXPECT_NE(script.find("\"countdown\":\"\""), std::string::npos) << script;
    EXPECT_EQ(script.find("explanation"), std::string::npos) << script;
    EXPECT_EQ(script.find("note"), std::string::npos) << script;
    // Text only: nothing of it can become markup.
    EXPECT_NE(script.find("textContent"), std::string::npos) << script;
    EXPECT_EQ(script.find("innerHTML"), std::string::npos) << script;
}

TEST(FailurePage, CountdownRoundsUpToWholeSeconds)
{
    struct Case {
        std::chrono::milliseconds left;
        char const* text;
    };
    for (auto [left, text] : { Case { std::chrono::milliseconds(12000), "Trying again in 12 s" },
             Case { std::chrono::milliseconds(11001), "Trying again in 12 s" },
             Case { std::chrono::milliseconds(1), "Trying again in 1 s" },
             Case { std::chrono::milliseconds(-500), "Trying again in 1 s" },
             Case { std::chrono::milliseconds(30000), "Trying again in 30 s" } })
        EXPECT_EQ(countdown_text(left), text) << left.count();
}
