#pragma once

// Writes message catalogs byte by byte, in the layout msgfmt uses, so that a
// test can make any catalog, valid or hostile, without a file of its own.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tallygrove::catalogs::testing {

enum class ByteOrder { Little, Big };

inline constexpr char utf8_header[] = "Content-Type: text/plain; charset=UTF-8\n";

struct CatalogLayout {
    std::vector<std::pair<std::string, std::string>> entries;
    ByteOrder order = ByteOrder::Little;
    std::uint32_t revision = 0;
};

inline void put_word(std::string& bytes, std::size_t at, std::uint32_t value, ByteOrder order)
{
    for (int i = 0; i < 4; ++i) {
        int shift = order == ByteOrder::Little ? 8 * i : 8 * (3 - i);
        bytes[at + i] = static_cast<char>((value >> shift) & 0xff);
    }
}

// Header, the table of originals at 28, the table of translations after it,
// then each string with its NUL.
inline std::string catalog_bytes(CatalogLayout const& layout)
{
    auto count = static_cast<std::uint32_t>(layout.entries.size());
    std::uint32_t originals = 28;
    std::uint32_t translations = originals + 8 * count;
    std::string bytes(translations + 8 * count, '\0');
    put_word(bytes, 0, 0x950412de, layout.order);
    put_word(bytes, 4, layout.revision, layout.order);
    put_word(bytes, 8, count, layout.order);
    put_word(bytes, 12, originals, layout.order);
    put_word(bytes, 16, translations, layout.order);
    auto add_string = [&](std::size_t row, std::string const& text) {
        put_word(bytes, row, static_cast<std::uint32_t>(text.size()), layout.order);
        put_word(bytes, row + 4, static_cast<std::uint32_t>(bytes.size()), layout.order);
        bytes += text;
        bytes += '\0';
    };
    for (std::uint32_t i = 0; i < count; ++i) {
        add_string(originals + 8 * i, layout.entries[i].first);
        add_string(translations + 8 * i, layout.entries[i].second);
    }
    return bytes;
}

// A small valid catalog: the header and two words.
inline CatalogLayout small_catalog(ByteOrder order = ByteOrder::Little)
{
    return { { { "", utf8_header }, { "Camera", "Caméra" }, { "Back to %s", "Retour à %s" } }, order };
}

}
