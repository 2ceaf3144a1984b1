// From the user's languages to the names of the catalogs to try.

#include "catalogs/catalog_languages.h"

#include <gtest/gtest.h>

using namespace tallygrove::catalogs;

TEST(CatalogLanguages, NamesToTryForOneLanguage)
{
    struct Case {
        char const* language;
        std::vector<std::string> names;
    };
    Case const cases[] = {
        // Windows' locale names and language tags.
        { "fr-CA", { "fr_CA", "fr" } },
        { "de-DE", { "de_DE", "de" } },
        { "sr-Latn-RS", { "sr_RS", "sr" } },
        { "es-419", { "es_419", "es" } },
        { "zh-Hant", { "zh" } },
        // Locale names as the C library writes them.
        { "fr_CA.UTF-8@euro", { "fr_CA", "fr" } },
        { "de_DE.UTF-8", { "de_DE", "de" } },
        { "sr@latin", { "sr" } },
        { "FR_ca", { "fr_CA", "fr" } },
        { "fr", { "fr" } },
        { "fil", { "fil" } },
        // Not a language: nothing to look for, and never a path outside the folder.
        { "C", {} },
        { "POSIX", {} },
        { "C.UTF-8", {} },
        { "", {} },
        { "..", {} },
        { "fr/../../x", {} },
        { "fr_", {} },
        { "f", {} },
        { "fr-CA-", {} },
        { "fr CA", {} },
    };
    for (auto const& [language, names] : cases) {
        SCOPED_TRACE(language);
        EXPECT_EQ(catalog_names_for(language), names);
    }
}

TEST(CatalogLanguages, TheLanguageVariableComesBeforeTheSystemsLanguage)
{
    struct Case {
        std::optional<std::string_view> variable;
        std::optional<std::string_view> system;
        std::vector<std::string> languages;
    };
    Case const cases[] = {
        { "fr_CA:de", "en-US", { "fr_CA", "de" } },
        { std::nullopt, "fr-CA", { "fr-CA" } },
        // An empty variable counts as unset, as it does for gettext.
        { "", "de-DE", { "de-DE" } },
        { "::fr::", std::nullopt, { "fr" } },
        { std::nullopt, std::nullopt, {} },
        { std::nullopt, "", {} },
    };
    for (auto const& [variable, system, languages] : cases) {
        SCOPED_TRACE(std::string(variable.value_or("(unset)")) + " / " + std::string(system.value_or("(none)")));
        EXPECT_EQ(preferred_languages(variable, system), languages);
    }
}

TEST(CatalogLanguages, EnglishIsTheWordsOwnLanguage)
{
    for (auto language : { "en", "en-US", "en_GB.UTF-8", "EN" })
        EXPECT_TRUE(is_source_language(language)) << language;
    for (auto language : { "fr", "eng", "C", "", "de-EN" })
        EXPECT_FALSE(is_source_language(language)) << language;
}
