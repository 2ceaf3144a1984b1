/*
 * Converts text between UTF-8 bytes and code points, and answers small questions about ASCII text
 * and drive letters. decode_utf8 has classify_lead describe what may follow a lead byte, then
 * gathers the continuation bytes; it never fails, since malformed input becomes replacement
 * characters. encode_utf8 goes the other way by calling append_utf8 for each code point. No state
 * is kept between calls.
 */
#include "url/code_points.h"

#include <algorithm>

namespace tallygrove::url_detail {

namespace {

constexpr char32_t replacement_character = 0xFFFD;

// What a lead byte says about its sequence: how many bytes follow, and the payload bits it
// contributes itself.
struct Utf8Lead {
    int continuation_bytes;
    char32_t initial_bits;
    // The allowed range of the first continuation byte; it rules out
    // overlong forms, surrogates and values above U+10FFFF.
    unsigned char lower;
    unsigned char upper;
};

// Returns false for bytes that cannot start a sequence.
bool classify_lead(unsigned char byte, Utf8Lead& lead)
{
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII characters.
    if (byte >= 0xC2 && byte <= 0xDF) {
        lead = { 1, byte & 0x1Fu, 0x80, 0xBF };
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        // After 0xE0 the lower bound 0xA0 makes U+0800 the smallest result; after 0xED the upper
        // bound 0x9F stops at U+D7FF, just below the surrogates.
        lead = { 2, byte & 0x0Fu, static_cast<unsigned char>(byte == 0xE0 ? 0xA0 : 0x80),
            static_cast<unsigned char>(byte == 0xED ? 0x9F : 0xBF) };
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        // After 0xF0 the lower bound 0x90 starts at U+10000; after 0xF4 the upper bound 0x8F ends
        // at U+10FFFF.
        lead = { 3, byte & 0x07u, static_cast<unsigned char>(byte == 0xF0 ? 0x90 : 0x80),
            static_cast<unsigned char>(byte == 0xF4 ? 0x8F : 0xBF) };
    } else {
        return false;
    }
    return true;
}

}

std::string ascii_lowercase(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), [](char c) { return to_ascii_lower(c); });
    return result;
}

bool is_ascii(std::string_view text)
{
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and pass
    // as ASCII.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::u32string decode_utf8(std::string_view bytes)
{
    std::u32string result;
    // Each byte yields at most one code point, so this is enough room for the whole result.
    result.reserve(bytes.size());
    std::size_t index = 0;
    while (index < bytes.size()) {
        auto byte = static_cast<unsigned char>(bytes[index++]);
        if (byte < 0x80) {
            result.push_back(byte);
            continue;
        }
        Utf8Lead lead {};
        if (!classify_lead(byte, lead)) {
            result.push_back(replacement_character);
            continue;
        }
        char32_t code_point = lead.initial_bits;
        unsigned char lower = lead.lower;
        unsigned char upper = lead.upper;
        int remaining = lead.continuation_bytes;
        // For E2 82 AC the lead gives 2, then 2 << 6 | 0x02 is 0x82, and 0x82 << 6 | 0x2C is
        // U+20AC. The loop also ends when the input runs out, leaving remaining above zero.
        for (; remaining > 0 && index < bytes.size(); --remaining) {
            auto next = static_cast<unsigned char>(bytes[index]);
            if (next < lower || next > upper)
                break;
            code_point = (code_point << 6) | (next & 0x3Fu);
            // The narrowed range applies to the first continuation byte only; later ones may be
            // anything from 0x80 to 0xBF.
            lower = 0x80;
            upper = 0xBF;
            // Moves on only past an accepted byte, so E2 82 41 gives one U+FFFD and then 'A'.
            ++index;
        }
        // An unfinished sequence is replaced as a whole; the byte that
        // interrupted it is decoded afresh on the next round.
        result.push_back(remaining == 0 ? code_point : replacement_character);
    }
    return result;
}

// Expects a Unicode scalar value; the size of the value alone picks the length of one to four
// bytes.
void append_utf8(std::string& out, char32_t code_point)
{
    auto put = [&out](char32_t value) { out.push_back(static_cast<char>(value)); };
    if (code_point < 0x80) {
        put(code_point);
    } else if (code_point < 0x800) {
        // U+00E9 becomes C3 A9: 0xE9 >> 6 is 3, and the low six bits are 0x29.
        put(0xC0 | (code_point >> 6));
        put(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        put(0xE0 | (code_point >> 12));
        put(0x80 | ((code_point >> 6) & 0x3F));
        put(0x80 | (code_point & 0x3F));
    } else {
        put(0xF0 | (code_point >> 18));
        put(0x80 | ((code_point >> 12) & 0x3F));
        put(0x80 | ((code_point >> 6) & 0x3F));
        put(0x80 | (code_point & 0x3F));
    }
}

std::string encode_utf8(std::u32string_view code_points)
{
    std::string result;
    result.reserve(code_points.size());
    for (char32_t c : code_points)
        append_utf8(result, c);
    return result;
}

bool is_windows_drive_letter(std::string_view text)
{
    return text.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(text[0]))
        && (text[1] == ':' || text[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view text)
{
    return is_windows_drive_letter(text) && text[1] == ':';
}

bool starts_with_windows_drive_letter(std::u32string_view text)
{
    if (text.size() < 2 || !is_ascii_alpha(text[0]) || (text[1] != U':' && text[1] != U'|'))
        return false;
    // The pair alone is enough, and returning here keeps text[2] below within bounds.
    if (text.size() == 2)
        return true;
    char32_t const third = text[2];
    // The letter must end its path segment: "C|/x" qualifies, "C:x" does not.
    return third == U'/' || third == U'\\' || third == U'?' || third == U'#';
}

}
