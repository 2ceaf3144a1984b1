#include "shell/missing_runtime_text.h"

#include <gtest/gtest.h>

using namespace tallygrove::shell;

TEST(MissingRuntimeText, SaysTheThreeParagraphsWordForWord)
{
    auto text = missing_runtime_text();
    EXPECT_EQ(text.title, "Error");
    EXPECT_EQ(missing_runtime_markup(text),
        "Could not find the WebView2 Runtime.\n\n"
        "Make sure it is installed or download it from "
        "<a href=\"https://developer.microsoft.com/en-us/microsoft-edge/webview2/\">"
        "https://developer.microsoft.com/en-us/microsoft-edge/webview2/</a>\n\n"
        "You may have it installed on another user account, but it is not available for this one.");
}

TEST(MissingRuntimeText, EscapesMarkupInItsParts)
{
    MissingRuntimeText text { "Error", "a < b & c", "see ", "https://example.test/?a=1&b=\"2\"", "it's" };
    EXPECT_EQ(missing_runtime_markup(text),
        "a &lt; b &amp; c\n\nsee <a href=\"https://example.test/?a=1&amp;b=&quot;2&quot;\">"
        "https://example.test/?a=1&amp;b=&quot;2&quot;</a>\n\nit&apos;s");
}
