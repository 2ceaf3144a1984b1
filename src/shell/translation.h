#pragma once

// Words of ours that a user reads go through the message catalogs, with
// English as the source. Texts the program's design fixes verbatim (the
// missing-runtime dialog's own, the bridge's refusals) never do.

#include <glib.h>
#include <string>

namespace tallygrove::shell {

inline constexpr char text_domain[] = "tallygrove";

// The user's words for `english`, or `english` itself. Marked for xgettext
// with the keyword `tr`.
inline char const* tr(char const* english)
{
    return g_dgettext(text_domain, english);
}

// A translated pattern with its %s (or %1$s, %2$s: a translation may put them
// in another order) filled in.
template<typename... Texts>
std::string fill_in(char const* pattern, Texts const&... texts)
{
    gchar* filled = g_strdup_printf(pattern, std::string(texts).c_str()...);
    std::string result = filled != nullptr ? filled : "";
    g_free(filled);
    return result;
}

}
