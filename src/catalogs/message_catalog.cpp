#include "catalogs/message_catalog.h"

#include "url/code_points.h"

#include <algorithm>
#include <cstdint>

namespace tallygrove::catalogs {
namespace {

constexpr std::uint32_t magic = 0x950412de;
constexpr std::uint32_t magic_swapped = 0xde120495;
constexpr std::size_t header_size = 28;
constexpr std::size_t table_entry_size = 8;

enum class ByteOrder { Little, Big };

// The catalog's words as numbers. Every read is checked against the end of
// the file first, so no number in it can make the reader step outside.
class CatalogBytes {
public:
    CatalogBytes(std::string_view bytes, ByteOrder order)
        : m_bytes(bytes)
        , m_order(order)
    {
    }

    std::size_t size() const { return m_bytes.size(); }

    std::optional<std::uint32_t> word_at(std::uint64_t offset) const
    {
        if (offset > m_bytes.size() || m_bytes.size() - offset < 4)
            return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            auto byte = static_cast<unsigned char>(m_bytes[offset + (m_order == ByteOrder::Little ? 3 - i : i)]);
            value = (value << 8) | byte;
        }
        return value;
    }

    // The string a table entry points at: `length` bytes and the NUL that
    // msgfmt always writes after them.
    Result<std::string_view> string_at(std::uint64_t entry_offset, char const* table) const
    {
        auto length = word_at(entry_offset);
        auto offset = word_at(entry_offset + 4);
        if (!length || !offset)
            return make_error(std::string("the ") + table + " table runs past the end of the file");
        if (*offset > m_bytes.size() || m_bytes.size() - *offset <= *length)
            return make_error(std::string("a string of the ") + table + " table lies outside the file");
        if (m_bytes[*offset + *length] != '\0')
            return make_error(std::string("a string of the ") + table + " table has no closing NUL");
        return m_bytes.substr(*offset, *length);
    }

private:
    std::string_view m_bytes;
    ByteOrder m_order;
};

bool is_utf8(std::string_view text)
{
    return url_detail::encode_utf8(url_detail::decode_utf8(text)) == text;
}

// The charset the header's Content-Type line names, lower-cased; nothing
// when it names none.
std::optional<std::string> charset_of_header(std::string_view header)
{
    for (std::size_t start = 0; start < header.size();) {
        auto end = std::min(header.find('\n', start), header.size());
        auto line = url_detail::ascii_lowercase(header.substr(start, end - start));
        start = end + 1;
        if (!line.starts_with("content-type:"))
            continue;
        auto at = line.find("charset=");
        if (at == std::string::npos)
            return std::nullopt;
        auto charset = line.substr(at + 8);
        return charset.substr(0, charset.find_first_of("; \t\r"));
    }
    return std::nullopt;
}

// What comes before the first NUL: an entry with plural forms holds the
// singular, a NUL, then the plural (and each translation form likewise).
std::string_view singular(std::string_view text)
{
    return text.substr(0, text.find('\0'));
}

}

Result<MessageCatalog> MessageCatalog::read(std::string_view bytes)
{
    if (bytes.size() < header_size)
        return make_error("the file is shorter than a catalog's header");
    auto order = ByteOrder::Little;
    auto first = CatalogBytes(bytes, ByteOrder::Little).word_at(0);
    if (first == magic_swapped)
        order = ByteOrder::Big;
    else if (first != magic)
        return make_error("the file is not a GNU message catalog (wrong magic number)");
    CatalogBytes catalog(bytes, order);
    auto revision = *catalog.word_at(4);
    if ((revision >> 16) > 1)
        return make_error("the catalog's format revision " + std::to_string(revision >> 16) + " is unknown");
    std::uint64_t count = *catalog.word_at(8);
    std::uint64_t originals = *catalog.word_at(12);
    std::uint64_t translations = *catalog.word_at(16);
    // Each entry needs its table rows and at least a NUL for each string, so
    // a count beyond that cannot be honest, however the offsets lie.
    if (count > bytes.size() / table_entry_size)
        return make_error("the catalog counts more entries than the file can hold");

    MessageCatalog result;
    std::optional<std::string> charset;
    // msgfmt writes each string once, after the tables. Strings that share
    // bytes would let a small file make the reader copy and check the same
    // bytes over and over, so all of them together must fit in the file.
    std::uint64_t string_bytes = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        auto original = catalog.string_at(originals + i * table_entry_size, "original");
        if (!original)
            return original.error();
        auto translation = catalog.string_at(translations + i * table_entry_size, "translation");
        if (!translation)
            return translation.error();
        string_bytes += original.value().size() + translation.value().size() + 2;
        if (string_bytes > bytes.size())
            return make_error("the catalog's strings overlap");
        if (!is_utf8(translation.value()) || !is_utf8(original.value()))
            return make_error("an entry of the catalog is not UTF-8");
        auto english = singular(original.value());
        if (english.empty()) {
            charset = charset_of_header(translation.value());
            continue;
        }
        auto words = singular(translation.value());
        // An empty translation leaves the English words, as gettext does.
        if (!words.empty())
            result.m_translations.emplace(std::string(english), std::string(words));
    }
    if (!charset)
        return make_error("the catalog has no header entry naming its charset");
    if (*charset != "utf-8")
        return make_error("the catalog's charset is \"" + *charset + "\", not UTF-8");
    return result;
}

std::optional<std::string_view> MessageCatalog::find(std::string_view english) const
{
    auto found = m_translations.find(english);
    if (found == m_translations.end())
        return std::nullopt;
    return std::string_view(found->second);
}

char const* MessageCatalog::translate(char const* english) const
{
    auto found = find(english);
    return found ? found->data() : english;
}

}
