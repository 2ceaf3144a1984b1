/*
 * Pins the text shown when the web engine cannot be used. Each cause goes through
 * missing_runtime_text, which yields the separate parts, and missing_runtime_markup then joins
 * those into one marked-up string. The parameterised cases compare that whole string, so a change
 * of wording has to be made here as well. Two further tests look for words that must not appear
 * and for the escaping of special characters.
 */
#include "shell/missing_runtime_text.h"

#include <gtest/gtest.h>

using namespace tallygrove::shell;

struct CauseCase {
    MissingRuntimeCause cause;
    char const* markup;
};

class MissingRuntimeTextForCause : public testing::TestWithParam<CauseCase> { };

TEST_P(MissingRuntimeTextForCause, KeepsTheDialogsShapeAndNamesTheCause)
{
    auto text = missing_runtime_text(GetParam().cause);
    // The title is compared on its own because the joined markup does not contain it.
    EXPECT_EQ(text.title, "Error");
    EXPECT_EQ(missing_runtime_markup(text), GetParam().markup);
}

INSTANTIATE_TEST_SUITE_P(Causes, MissingRuntimeTextForCause,
    testing::Values(
        CauseCase { MissingRuntimeCause::EngineMissing,
            "Could not find the WebKitGTK engine.\n\n"
            "Make sure the package libwebkit2gtk-4.1-0 is installed, or read about the engine at "
            "<a href=\"https://webkitgtk.org/\">https://webkitgtk.org/</a>\n\n"
            "If it is installed, it may be damaged or incomplete; reinstalling the package repairs it." },
        CauseCase { MissingRuntimeCause::SandboxDenied,
            "Could not start the sandbox of the WebKitGTK engine.\n\n"
            "The sandbox needs user namespaces, and this system does not let this user create them. Ask your "
            "administrator to allow them (the kernel setting user.max_user_namespaces, or the security policy that "
            "restricts them), or read about the engine at "
            "<a href=\"https://webkitgtk.org/\">https://webkitgtk.org/</a>\n\n"
            "The sandbox keeps web pages apart from the rest of the system; this program does not run without it." }));

TEST(MissingRuntimeText, NamesNoOtherPlatformsRuntime)
{
    for (auto cause : { MissingRuntimeCause::EngineMissing, MissingRuntimeCause::SandboxDenied }) {
        auto markup = missing_runtime_markup(missing_runtime_text(cause));
        // The search is case-sensitive, hence both spellings of one name.
        for (char const* foreign : { "WebView2", "microsoft", "Microsoft", "user account" })
            EXPECT_EQ(markup.find(foreign), std::string::npos) << foreign << " in: " << markup;
    }
}

TEST(MissingRuntimeText, EscapesMarkupInItsParts)
{
    // The ampersand must be replaced before the other characters, or the ones their replacements
    // bring in would be escaped again. The address appears twice, as link target and as link text;
    // an unescaped quote in it would end the target early.
    MissingRuntimeText text { "Error", "a < b & c", "see ", "https://example.test/?a=1&b=\"2\"", "it's" };
    EXPECT_EQ(missing_runtime_markup(text),
        "a &lt; b &amp; c\n\nsee <a href=\"https://example.test/?a=1&amp;b=&quot;2&quot;\">"
        "https://example.test/?a=1&amp;b=&quot;2&quot;</a>\n\nit&#39;s");
}
