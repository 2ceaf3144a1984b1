/*
 * Recognises, parses and writes IPv4 addresses. parse_host calls ends_in_a_number on a domain and
 * goes on to parse_ipv4 only if that holds, then turns the number back into text with
 * serialize_ipv4. The test and the parser both split on dots, drop one empty part left by a
 * trailing dot, and read parts with parse_ipv4_number.
 */
#include "url/ipv4.h"

#include "url/code_points.h"

#include <optional>
#include <vector>

namespace tallygrove::url_detail {

namespace {

// Large enough to tell "too big for any part" apart from valid values while
// never overflowing, whatever the number of digits.
constexpr std::uint64_t saturated = std::uint64_t { 1 } << 40;

// Returns at least one part, even for empty text, so callers may use back() at once. The views
// point into the caller's text.
std::vector<std::string_view> split_on_dots(std::string_view text)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        auto dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos)
            return parts;
        start = dot + 1;
    }
}

bool is_radix_digit(char c, unsigned radix)
{
    auto code_point = static_cast<unsigned char>(c);
    if (radix == 16)
        return is_ascii_hex_digit(code_point);
    return is_ascii_digit(code_point) && static_cast<unsigned>(c - '0') < radix;
}

// The IPv4 number parser; nullopt is failure.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part)
{
    if (part.empty())
        return std::nullopt;
    unsigned radix = 10;
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        // "0x" alone leaves no digits, so the loop below is skipped and the value is 0.
        part.remove_prefix(2);
        radix = 16;
    } else if (part.size() >= 2 && part[0] == '0') {
        part.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (char c : part) {
        if (!is_radix_digit(c, radix))
            return std::nullopt;
        value = value * radix + hex_digit_value(static_cast<unsigned char>(c));
        // Capping after each digit keeps the next product below 2^45, well inside 64 bits.
        if (value > saturated)
            value = saturated;
    }
    return value;
}

}

bool ends_in_a_number(std::string_view domain)
{
    auto parts = split_on_dots(domain);
    if (parts.back().empty()) {
        if (parts.size() == 1)
            return false;
        parts.pop_back();
    }
    auto last = parts.back();
    // Digits are tested separately because "09" fails as octal yet still looks numeric; the domain
    // then goes to parse_ipv4 and is rejected.
    bool const all_digits = !last.empty()
        && last.find_first_not_of("0123456789") == std::string_view::npos;
    return all_digits || parse_ipv4_number(last).has_value();
}

Result<std::uint32_t> parse_ipv4(std::string_view input)
{
    auto const invalid = make_error("invalid URL: invalid IPv4 address");
    auto parts = split_on_dots(input);
    if (parts.back().empty() && parts.size() > 1)
        parts.pop_back();
    // Must come before the limit is worked out, since its shift is only meaningful for one to four
    // parts.
    if (parts.size() > 4)
        return invalid;
    std::vector<std::uint64_t> numbers;
    for (auto part : parts) {
        auto number = parse_ipv4_number(part);
        if (!number)
            return invalid;
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255)
            return invalid;
    }
    // The last part fills all the bytes the earlier parts left over.
    auto const last_limit = std::uint64_t { 1 } << (8 * (5 - numbers.size()));
    // With two parts the limit is 1 << 24, so "1.16777215" is accepted and "1.16777216" is not.
    if (numbers.back() >= last_limit)
        return invalid;
    auto address = numbers.back();
    // Earlier parts fill the address from the top byte down: "127.1" gives 1 + (127 << 24), which
    // is 0x7F000001 or 127.0.0.1.
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        address += numbers[i] << (8 * (3 - i));
    return static_cast<std::uint32_t>(address);
}

std::string serialize_ipv4(std::uint32_t address)
{
    std::string result;
    // Takes the highest byte first, with a dot after each one but the last.
    for (int shift = 24; shift >= 0; shift -= 8) {
        result += std::to_string((address >> shift) & 0xFF);
        if (shift > 0)
            result.push_back('.');
    }
    return result;
}

}
