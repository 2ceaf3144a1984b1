#pragma once

// Words of ours that a user reads, on Windows: the catalog beside the
// program (locale\LANG\LC_MESSAGES\tallygrove.mo) for the user's languages
// (LANGUAGE, else Windows' user interface language), read once, on first use.

#include <string>
#include <string_view>

namespace tallygrove::shell {

// The user's words for `english`, or `english` itself. Marked for xgettext
// with the keyword `tr`, as on Linux.
char const* tr(char const* english);

// A translated pattern with its one %s (or %1$s) filled in.
std::string fill_in(std::string_view pattern, std::string_view text);

}
