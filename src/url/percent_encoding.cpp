/*
 * Decides which code points a URL component must escape, and converts between raw bytes and "%XX"
 * escapes. Both encoders ask the same membership test and write bytes through the same helper. No
 * set contains '%', so escapes already in the text pass through encoding unchanged.
 */
#include "url/percent_encoding.h"

#include "url/code_points.h"

#include <string_view>

namespace tallygrove::url_detail {

namespace {

// SpecialQuery and Path both build on Query, and Userinfo on Path. Fragment and Query list their
// own characters, so '`' is in Fragment but not in Query.
bool is_in_ascii_set(char32_t c, EncodeSet set)
{
    using namespace std::string_view_literals;
    // Each set adds to the one before it, so membership checks walk down
    // the chain instead of repeating its members.
    switch (set) {
    case EncodeSet::C0Control:
        return false;
    case EncodeSet::Fragment:
        return U" \"<>`"sv.find(c) != std::u32string_view::npos;
    case EncodeSet::Query:
        return U" \"#<>"sv.find(c) != std::u32string_view::npos;
    case EncodeSet::SpecialQuery:
        return c == U'\'' || is_in_ascii_set(c, EncodeSet::Query);
    case EncodeSet::Path:
        return U"?^`{}"sv.find(c) != std::u32string_view::npos || is_in_ascii_set(c, EncodeSet::Query);
    case EncodeSet::Userinfo:
        return U"/:;=@[\\]|"sv.find(c) != std::u32string_view::npos || is_in_ascii_set(c, EncodeSet::Path);
    }
    return false;
}

constexpr char hex_digits[] = "0123456789ABCDEF";

void append_percent_byte(std::string& out, unsigned char byte)
{
    out.push_back('%');
    out.push_back(hex_digits[byte >> 4]);
    out.push_back(hex_digits[byte & 0x0F]);
}

}

bool is_in_encode_set(char32_t c, EncodeSet set)
{
    // Controls, DEL and non-ASCII belong to every set, so the per-set lists hold printable ASCII
    // only.
    if (is_c0_control(c) || c > 0x7E)
        return true;
    return is_in_ascii_set(c, set);
}

void append_percent_encoded(std::string& out, char32_t c, EncodeSet set)
{
    if (!is_in_encode_set(c, set)) {
        // Anything outside the set is at most 0x7E, so the cast loses nothing.
        out.push_back(static_cast<char>(c));
        return;
    }
    std::string bytes;
    append_utf8(bytes, c);
    for (char byte : bytes)
        append_percent_byte(out, static_cast<unsigned char>(byte));
}

std::string percent_encode_utf8(std::string_view utf8, EncodeSet set)
{
    std::string result;
    result.reserve(utf8.size());
    for (char byte : utf8) {
        auto value = static_cast<unsigned char>(byte);
        if (is_in_encode_set(value, set))
            append_percent_byte(result, value);
        else
            result.push_back(byte);
    }
    return result;
}

std::string percent_decode(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The length test comes first so that text[i + 2] exists; in a final "%4" the '%' stays
        // literal.
        bool const escaped = text[i] == '%' && i + 2 < text.size()
            && is_ascii_hex_digit(static_cast<unsigned char>(text[i + 1]))
            && is_ascii_hex_digit(static_cast<unsigned char>(text[i + 2]));
        if (!escaped) {
            result.push_back(text[i]);
            continue;
        }
        auto high = hex_digit_value(static_cast<unsigned char>(text[i + 1]));
        auto low = hex_digit_value(static_cast<unsigned char>(text[i + 2]));
        result.push_back(static_cast<char>((high << 4) | low));
        // Together with the loop's own step this passes the whole escape, so "%2541" becomes "%41"
        // and is not decoded again.
        i += 2;
    }
    return result;
}

}
