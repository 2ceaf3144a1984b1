// Locale names as GLib lists them, turned into language tags.

#include "shell/language_tags.h"

#include <gtest/gtest.h>

using namespace tallygrove::shell;

namespace {

struct Case {
    std::vector<std::string_view> names;
    std::vector<std::string> tags;
};

// The lists are what g_get_language_names gives for the environment in the comment.
Case const cases[] = {
    // LANGUAGE=fr:de, LANG=de_DE.UTF-8
    { { "fr", "de", "C" }, { "fr", "de" } },
    // LANG=de_DE.UTF-8
    { { "de_DE.UTF-8", "de_DE", "de.UTF-8", "de", "C" }, { "de-DE", "de" } },
    // LANG=sr_RS.UTF-8@latin
    { { "sr_RS.UTF-8@latin", "sr_RS@latin", "sr.UTF-8@latin", "sr@latin", "sr_RS.UTF-8", "sr_RS", "sr.UTF-8", "sr", "C" },
        { "sr-RS", "sr" } },
    // LANGUAGE=pt_BR:pt:en
    { { "pt_BR", "pt", "en", "C" }, { "pt-BR", "pt", "en" } },
    // LANG=C and LANG=POSIX: no language of the user's.
    { { "C" }, {} },
    { { "POSIX", "C" }, {} },
    { {}, {} },
    // Names that are not locale names are dropped, not passed on.
    { { "fr FR", "", "_", "de/../x", "es_ES", "C.UTF-8" }, { "es-ES" } },
};

}

TEST(LanguageTags, FromGLibLanguageNames)
{
    for (auto const& [names, expected] : cases) {
        std::string shown;
        for (auto name : names)
            shown += std::string(name) + ":";
        EXPECT_EQ(language_tags_from_locale_names(names), expected) << shown;
    }
}

TEST(LanguageTags, DictionaryNames)
{
    EXPECT_EQ(dictionary_names({ "fr", "de" }), (std::vector<std::string> { "fr", "fr_FR", "de", "de_DE" }));
    EXPECT_EQ(dictionary_names({ "de-DE", "de" }), (std::vector<std::string> { "de_DE", "de" }));
    EXPECT_EQ(dictionary_names({ "sr-Latn-RS", "en-US" }), (std::vector<std::string> { "sr_Latn_RS", "en_US" }));
    EXPECT_EQ(dictionary_names({}), std::vector<std::string> {});
}
