#pragma once

// The language the user reads Windows in, as the engine is told it.

#include <optional>
#include <string>

namespace tallygrove {

// The user's default user-interface language as a locale name ("en-US",
// "de-DE", "sr-Latn-RS"): GetUserDefaultUILanguage, then LCIDToLocaleName.
// Nothing when Windows has no name for it.
std::optional<std::string> user_interface_language();

// The locale name of one language identifier; nothing for an unknown one.
std::optional<std::string> locale_name_of_language(unsigned short language_id);

}
