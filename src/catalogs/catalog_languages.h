#pragma once

// Which of our catalogs speaks to the user: from the user's languages in
// order of preference to the names of the catalogs to try, as gettext looks
// for them ("fr_CA", then "fr").

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallygrove::catalogs {

// The user's languages in order: the LANGUAGE variable's list ("fr_CA:de")
// when it is set and not empty, as gettext reads it on Linux; else the
// language the system is shown in ("fr-CA" on Windows).
std::vector<std::string> preferred_languages(std::optional<std::string_view> language_variable,
    std::optional<std::string_view> system_language);

// The catalog names to try for one language, the most specific first:
// "fr_CA.UTF-8@euro" and "fr-CA" give "fr_CA" then "fr"; "sr-Latn-RS" gives
// "sr_RS" then "sr". Nothing for the C and POSIX locales or a name that is
// not a language.
std::vector<std::string> catalog_names_for(std::string_view language);

// Whether a language is the one our words are written in: the user reads
// English, so no catalog further down the list applies.
bool is_source_language(std::string_view language);

}
