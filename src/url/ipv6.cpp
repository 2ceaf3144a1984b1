/*
 * Turns the text of an IPv6 address into eight 16-bit pieces and writes such pieces back as text.
 * A single-use parser moves one cursor over the input and fills pieces from the left, with a
 * separate routine for a dotted tail. The place of "::" is only noted on the way, and the pieces
 * after it move to the end once the input is used up. Writing first picks the zero run to shorten,
 * then prints around it.
 */
#include "url/ipv6.h"

#include "url/code_points.h"

#include <optional>
#include <utility>

namespace tallygrove::url_detail {

namespace {

Error invalid_address()
{
    return make_error("invalid URL: invalid IPv6 address");
}

class Ipv6Parser {
public:
    explicit Ipv6Parser(std::string_view input)
        : m_input(input)
    {
    }

    [[nodiscard]] Result<Ipv6Address> run();

private:
    char32_t at(std::size_t offset = 0) const
    {
        // The cast keeps bytes above 0x7F from being sign-extended, and reading past the end gives
        // end_of_input, so lookahead needs no bounds check.
        auto index = m_pointer + offset;
        return index < m_input.size() ? static_cast<unsigned char>(m_input[index]) : end_of_input;
    }

    [[nodiscard]] Result<void> parse_piece();
    [[nodiscard]] Result<void> parse_embedded_ipv4();
    void expand_compression();

    std::string_view m_input;
    std::size_t m_pointer { 0 };
    Ipv6Address m_address {};
    std::size_t m_piece_index { 0 };
    std::optional<std::size_t> m_compress;
    bool m_done { false };
};

Result<Ipv6Address> Ipv6Parser::run()
{
    if (at() == U':') {
        if (at(1) != U':')
            return invalid_address();
        m_pointer += 2;
        // "::" counts as one zero piece, so the index moves past a piece that stays 0.
        m_compress = ++m_piece_index;
    }
    while (!m_done && at() != end_of_input) {
        if (m_piece_index == 8)
            return invalid_address();
        // parse_piece has consumed the first ':' of an inner "::", so this one is the second.
        if (at() == U':') {
            if (m_compress)
                return invalid_address();
            ++m_pointer;
            m_compress = ++m_piece_index;
            continue;
        }
        if (auto piece = parse_piece(); !piece)
            return piece.error();
    }
    if (m_compress)
        expand_compression();
    else if (m_piece_index != 8)
        return invalid_address();
    return m_address;
}

Result<void> Ipv6Parser::parse_piece()
{
    // Four digits at most keep the value within 0xFFFF; a fifth ends in the error below.
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && is_ascii_hex_digit(at())) {
        value = value * 16 + hex_digit_value(at());
        ++m_pointer;
        ++length;
    }
    if (at() == U'.') {
        if (length == 0)
            return invalid_address();
        // These digits were read as hex but are decimal here, so go back and reread them.
        m_pointer -= length;
        return parse_embedded_ipv4();
    }
    if (at() == U':') {
        ++m_pointer;
        // "1:" fails here, while "1::" still has a ':' left for run() to handle.
        if (at() == end_of_input)
            return invalid_address();
    } else if (at() != end_of_input) {
        return invalid_address();
    }
    m_address[m_piece_index++] = static_cast<std::uint16_t>(value);
    return {};
}

// A dotted IPv4 tail ("::ffff:192.0.2.1") fills the last two pieces.
Result<void> Ipv6Parser::parse_embedded_ipv4()
{
    if (m_piece_index > 6)
        return invalid_address();
    int numbers_seen = 0;
    while (at() != end_of_input) {
        if (numbers_seen > 0) {
            if (at() != U'.' || numbers_seen >= 4)
                return invalid_address();
            ++m_pointer;
        }
        if (!is_ascii_digit(at()))
            return invalid_address();
        std::optional<unsigned> ipv4_piece;
        while (is_ascii_digit(at())) {
            unsigned const number = at() - U'0';
            // "0" passes, but a digit after a leading zero, as in "01", is refused.
            if (ipv4_piece == 0u)
                return invalid_address();
            ipv4_piece = ipv4_piece.value_or(0) * 10 + number;
            if (*ipv4_piece > 255)
                return invalid_address();
            ++m_pointer;
        }
        // Two numbers share a piece: 192 and 0 give 192 * 256 + 0 = 0xC000.
        m_address[m_piece_index] = static_cast<std::uint16_t>(m_address[m_piece_index] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4)
            ++m_piece_index;
    }
    if (numbers_seen != 4)
        return invalid_address();
    m_done = true;
    return {};
}

// Moves the pieces after "::" to the end, leaving zeros in between.
void Ipv6Parser::expand_compression()
{
    // For "::1" the index is 2 and m_compress is 1, so one swap trades piece 7 with piece 1.
    // Working from the last piece down keeps the order and does not disturb a piece still to be
    // moved.
    auto swaps = m_piece_index - *m_compress;
    std::size_t piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
        std::swap(m_address[piece_index], m_address[*m_compress + swaps - 1]);
        --piece_index;
        --swaps;
    }
}

// The start of the first longest run of two or more zero pieces.
std::optional<std::size_t> find_compressed_run(Ipv6Address const& address)
{
    std::optional<std::size_t> best;
    std::size_t best_length = 1;
    // 1:0:0:2:0:0:0:3 first gives start 1 with length 2, then start 4 with length 3; a later run
    // of equal length does not replace it.
    for (std::size_t start = 0; start < address.size();) {
        std::size_t end = start;
        while (end < address.size() && address[end] == 0)
            ++end;
        if (end - start > best_length) {
            best = start;
            best_length = end - start;
        }
        start = end == start ? start + 1 : end;
    }
    return best;
}

}

Result<Ipv6Address> parse_ipv6(std::string_view input)
{
    return Ipv6Parser { input }.run();
}

std::string serialize_ipv6(Ipv6Address const& address)
{
    static constexpr char hex_digits[] = "0123456789abcdef";
    auto const compress = find_compressed_run(address);
    std::string output;
    bool ignore_zero = false;
    for (std::size_t index = 0; index < address.size(); ++index) {
        if (ignore_zero && address[index] == 0)
            continue;
        ignore_zero = false;
        if (compress == index) {
            // A ':' already follows the previous piece, so the run adds just one more, except at
            // the very start.
            output += index == 0 ? "::" : ":";
            ignore_zero = true;
            continue;
        }
        bool leading = true;
        for (int shift = 12; shift >= 0; shift -= 4) {
            unsigned const digit = (address[index] >> shift) & 0xF;
            // The last digit is printed even when 0, so 0x0db8 gives "db8" and 0 gives "0".
            if (leading && digit == 0 && shift > 0)
                continue;
            leading = false;
            output.push_back(hex_digits[digit]);
        }
        if (index != 7)
            output.push_back(':');
    }
    return output;
}

}
