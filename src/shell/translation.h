#pragma once

// Words of ours that a user reads go through the message catalogs, with
// English as the source. Texts the program's design fixes verbatim (the
// missing-runtime dialog's own, the bridge's refusals) never do.

#include <glib.h>

namespace tallygrove::shell {

inline constexpr char text_domain[] = "tallygrove";

// The user's words for `english`, or `english` itself. Marked for xgettext
// with the keyword `tr`.
inline char const* tr(char const* english)
{
    return g_dgettext(text_domain, english);
}

}
