#pragma once

// Where our compiled message catalogs live, and binding our words to them.

#include <filesystem>
#include <optional>

namespace tallygrove::shell {

// The catalogs' folder (LANG/LC_MESSAGES/DOMAIN.mo below it): "locale"
// beside the executable in a build tree, the data folder's "locale" in an
// installed tree.
std::optional<std::filesystem::path> message_catalog_folder();

// From now on tr() reads our catalogs in the user's language, as UTF-8. Our
// domain also becomes the process's default, which tells GLib that the
// program is translated: where our catalogs have no language of the user's,
// the toolkit's own words stay English too, so that one window never mixes
// two languages. Call before the first tr().
void use_message_catalogs();

}
