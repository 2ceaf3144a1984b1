#pragma once

// Words of ours that a user reads go through the message catalogs, with
// English as the source. Texts the program's design fixes verbatim (the
// missing-runtime dialog's own, the bridge's refusals) never do. Each
// platform reads its own catalogs (translation_linux.cpp,
// translation_windows.cpp); the code that words a page or a question is the
// same on every platform.

#include <string>
#include <vector>

namespace tallygrove::shell {

inline constexpr char text_domain[] = "tallygrove";

// The user's words for `english`, or `english` itself. Marked for xgettext
// with the keyword `tr`.
char const* tr(char const* english);

// `pattern` with its %s (or %1$s, %2$s: a translation may put them in
// another order) filled in with `texts`, in order.
std::string fill_in_texts(char const* pattern, std::vector<std::string> const& texts);

template<typename... Texts>
std::string fill_in(char const* pattern, Texts const&... texts)
{
    return fill_in_texts(pattern, { std::string(texts)... });
}

}
