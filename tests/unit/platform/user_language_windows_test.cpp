// The UI language as the engine is told it: Windows' locale names.

#include "platform/user_language_windows.h"

#include <gtest/gtest.h>
#include <windows.h>

using namespace tallygrove;

TEST(UserLanguageOnWindows, LanguageIdentifiersBecomeLocaleNames)
{
    struct Case {
        unsigned short language;
        std::optional<std::string> name;
    };
    Case const cases[] = {
        { MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), "en-US" },
        { MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), "de-DE" },
        { MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH), "fr-FR" },
        { MAKELANGID(LANG_PORTUGUESE, SUBLANG_PORTUGUESE_BRAZILIAN), "pt-BR" },
        // Identifiers that name no language have no locale name.
        { 0x7C7C, std::nullopt },
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.language);
        EXPECT_EQ(locale_name_of_language(test.language), test.name);
    }
}

TEST(UserLanguageOnWindows, TheUsersLanguageIsTheNameOfWhatWindowsReports)
{
    auto language = user_interface_language();
    ASSERT_TRUE(language.has_value());
    EXPECT_EQ(language, locale_name_of_language(GetUserDefaultUILanguage()));
    // A locale name: a language subtag, then region or script subtags.
    EXPECT_GE(language->size(), 2u);
    EXPECT_NE(language->find_first_not_of("abcdefghijklmnopqrstuvwxyz"), 0u);
}
