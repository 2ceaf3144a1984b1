#pragma once

// Character classes and UTF-8 conversion shared by the URL parser. The parser
// works on code points, as the URL Standard does, and stores UTF-8.

#include <string>
#include <string_view>

namespace tallygrove::url_detail {

// Not a Unicode scalar value, so it can never collide with real input.
inline constexpr char32_t end_of_input = 0xFFFF'FFFF;

constexpr bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
constexpr bool is_ascii_upper(char32_t c) { return c >= U'A' && c <= U'Z'; }
constexpr bool is_ascii_lower(char32_t c) { return c >= U'a' && c <= U'z'; }
constexpr bool is_ascii_alpha(char32_t c) { return is_ascii_upper(c) || is_ascii_lower(c); }
constexpr bool is_ascii_alphanumeric(char32_t c) { return is_ascii_alpha(c) || is_ascii_digit(c); }

constexpr bool is_ascii_hex_digit(char32_t c)
{
    return is_ascii_digit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}

constexpr bool is_c0_control(char32_t c) { return c <= 0x1F; }
constexpr bool is_c0_control_or_space(char32_t c) { return c <= 0x20; }
constexpr bool is_ascii_tab_or_newline(char32_t c) { return c == U'\t' || c == U'\n' || c == U'\r'; }

constexpr char32_t to_ascii_lower(char32_t c) { return is_ascii_upper(c) ? c + (U'a' - U'A') : c; }
constexpr char to_ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// The value of an ASCII hex digit; callers check is_ascii_hex_digit first.
constexpr unsigned hex_digit_value(char32_t c)
{
    if (is_ascii_digit(c))
        return c - U'0';
    return to_ascii_lower(c) - U'a' + 10;
}

std::string ascii_lowercase(std::string_view text);
bool is_ascii(std::string_view text);

// Decodes UTF-8 the way the Encoding Standard does: every maximal invalid
// subsequence becomes one U+FFFD, so malformed input still parses and is
// percent-encoded predictably instead of being rejected.
std::u32string decode_utf8(std::string_view bytes);
void append_utf8(std::string& out, char32_t code_point);
std::string encode_utf8(std::u32string_view code_points);

// A Windows drive letter is an ASCII letter followed by ':' or '|'; the
// normalized form only allows ':'. file: URLs keep these as path roots.
bool is_windows_drive_letter(std::string_view text);
bool is_normalized_windows_drive_letter(std::string_view text);
bool starts_with_windows_drive_letter(std::u32string_view text);

}
