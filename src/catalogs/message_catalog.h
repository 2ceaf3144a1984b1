#pragma once

// Our words in one language, read from a GNU message catalog (the .mo file
// msgfmt writes). The file comes from outside the program, so the reader
// trusts none of its numbers: a catalog is read whole or not at all, and the
// error says which part is wrong (for diagnostics; the user just keeps the
// English words).

#include "base/result.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tallygrove::catalogs {

class MessageCatalog {
public:
    // Either byte order, file format revision 0 or 1. The header entry must
    // name the UTF-8 charset and every translation must be UTF-8, because
    // the words go to the user unconverted. Of an entry with plural forms
    // only the singular is kept: our words have none.
    [[nodiscard]] static Result<MessageCatalog> read(std::string_view bytes);

    // The translation of `english`; nothing when the catalog has none. The
    // text is NUL-terminated and lives as long as the catalog.
    std::optional<std::string_view> find(std::string_view english) const;

    // The translation of `english`, or `english` itself: the shape of tr().
    char const* translate(char const* english) const;

    std::size_t size() const { return m_translations.size(); }

private:
    std::map<std::string, std::string, std::less<>> m_translations;
};

}
