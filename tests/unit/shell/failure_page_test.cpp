#include "shell/failure_page.h"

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
    EXPECT_NE(html.find("<p>it&#39;s &quot;odd&quot;</p>"), std::string::npos) << html;
    EXPECT_NE(html.find("href=\"https://app.example/?a=1&amp;b=&quot;&gt;&lt;script&gt;\""), std::string::npos) << html;
    EXPECT_EQ(html.find("<script"), std::string::npos) << html;
}
