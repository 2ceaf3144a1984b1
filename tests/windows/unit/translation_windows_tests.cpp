// The words of the neutral failure pages on Windows. No catalog lies beside
// the test program, so the user reads the English source, with its texts
// filled in as GLib's printf fills them on Linux, positional forms included.

#include "navigation/failure_page.h"
#include "shell/markup_escape.h"
#include "shell/translation.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tallygrove::shell {
namespace {

TEST(TranslationOnWindows, TheUserReadsTheEnglishSource)
{
    char const english[] = "Try again";
    EXPECT_EQ(tr(english), english);
}

TEST(TranslationOnWindows, FillsInPlainAndPositionalPatternsAsPrintfWould)
{
    struct Case {
        char const* pattern;
        std::vector<std::string> texts;
        std::string filled;
    };
    for (auto const& [pattern, texts, filled] : {
             Case { "Tallygrove cannot reach %s", { "example.org" }, "Tallygrove cannot reach example.org" },
             Case { "Allow %1$s for %2$s", { "camera", "example.org" }, "Allow camera for example.org" },
             Case { "%2$s, then %1$s", { "one", "two" }, "two, then one" },
             Case { "%s and %s", { "a", "b" }, "a and b" },
             Case { "100%% of %s", { "it" }, "100% of it" },
             Case { "no texts", {}, "no texts" },
             Case { "a lone % stays", {}, "a lone % stays" },
             Case { "%s beyond the texts", {}, " beyond the texts" },
         })
        EXPECT_EQ(fill_in_texts(pattern, texts), filled) << "pattern \"" << pattern << "\"";
    EXPECT_EQ(fill_in(tr("Trying again in %s s"), std::to_string(3)), "Trying again in 3 s");
}

TEST(TranslationOnWindows, TheNeutralFailurePagesAreWordedHereToo)
{
    EXPECT_EQ(countdown_text(std::chrono::seconds(3)), "Trying again in 3 s");
    auto html = failure_page_html(web_process_failure_page("https://app.example/<start>"));
    EXPECT_NE(html.find(escape_markup("https://app.example/<start>")), std::string::npos) << html;
    EXPECT_EQ(html.find("https://app.example/<start>"), std::string::npos) << "the address went in unescaped";
}

}
}
