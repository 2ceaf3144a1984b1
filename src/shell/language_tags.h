#pragma once

// Locale names as the C library and GLib write them ("fr_FR.UTF-8@euro")
// turned into the language tags that web engines and Accept-Language use
// ("fr-FR"), and into the names spelling dictionaries go by ("fr_FR").

#include <string>
#include <string_view>
#include <vector>

namespace tallygrove::shell {

// One tag for each distinct language, in the order given. The C and POSIX
// locales name no language and are left out, as are names that are not
// letters, digits and separators.
std::vector<std::string> language_tags_from_locale_names(std::vector<std::string_view> const& names);

// The names of the spelling dictionaries to ask for, in the tags' order:
// "fr-FR" -> "fr_FR". A bare language also asks for its home country's
// dictionary ("de" -> "de", "de_DE"), since dictionary packages often carry
// only regional ones.
std::vector<std::string> dictionary_names(std::vector<std::string> const& tags);

}
