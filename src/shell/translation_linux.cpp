#include "shell/translation.h"

#include <algorithm>
#include <glib.h>

namespace tallygrove::shell {

char const* tr(char const* english)
{
    return g_dgettext(text_domain, english);
}

std::string fill_in_texts(char const* pattern, std::vector<std::string> const& texts)
{
    // GLib's printf reads the positional forms a translation may use; a
    // pattern reads only as many texts as it names, so the rest stay unread.
    constexpr std::size_t most_texts = 4;
    std::vector<std::string> padded = texts;
    padded.resize(std::max(padded.size(), most_texts));
    gchar* filled = g_strdup_printf(pattern, padded[0].c_str(), padded[1].c_str(), padded[2].c_str(),
        padded[3].c_str());
    std::string result = filled != nullptr ? filled : "";
    g_free(filled);
    return result;
}

}
