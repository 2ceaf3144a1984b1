#include "permissions/bridge_key.h"

namespace tallygrove::permissions {
namespace {

constexpr std::string_view z85_alphabet = "0123456789abcdefghijklmnopqrstuvwxyz"
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
static_assert(z85_alphabet.size() == 85);

constexpr std::size_t bytes_per_group = 4;
constexpr std::size_t characters_per_group = 5;

// The value of each character, or -1 for characters outside the alphabet.
constexpr std::array<int, 256> z85_values = [] {
    std::array<int, 256> values {};
    values.fill(-1);
    for (std::size_t index = 0; index < z85_alphabet.size(); ++index)
        values[static_cast<unsigned char>(z85_alphabet[index])] = static_cast<int>(index);
    return values;
}();

}

std::optional<std::string> z85_encode(std::span<std::uint8_t const> bytes)
{
    if (bytes.size() % bytes_per_group != 0)
        return std::nullopt;
    std::string text;
    text.reserve(bytes.size() / bytes_per_group * characters_per_group);
    for (std::size_t at = 0; at < bytes.size(); at += bytes_per_group) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < bytes_per_group; ++i)
            value = (value << 8) | bytes[at + i];
        char group[characters_per_group];
        for (std::size_t i = characters_per_group; i-- > 0;) {
            group[i] = z85_alphabet[value % 85];
            value /= 85;
        }
        text.append(group, characters_per_group);
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> z85_decode(std::string_view text)
{
    if (text.size() % characters_per_group != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / characters_per_group * bytes_per_group);
    for (std::size_t at = 0; at < text.size(); at += characters_per_group) {
        // Five characters reach 85^5 - 1, more than 32 bits hold, so the sum
        // is taken in 64 bits and checked before it is cut to four bytes.
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < characters_per_group; ++i) {
            int const digit = z85_values[static_cast<unsigned char>(text[at + i])];
            if (digit < 0)
                return std::nullopt;
            value = value * 85 + static_cast<std::uint64_t>(digit);
        }
        if (value > 0xFFFF'FFFFu)
            return std::nullopt;
        for (std::size_t i = bytes_per_group; i-- > 0;)
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    return bytes;
}

bool constant_time_equal(std::string_view left, std::string_view right)
{
    if (left.size() != right.size())
        return false;
    // Every byte is looked at; the differences are gathered with OR so that
    // no branch depends on where, or whether, a byte differs.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < left.size(); ++i)
        difference |= static_cast<unsigned char>(left[i] ^ right[i]);
    return difference == 0;
}

BridgeKey::BridgeKey(std::string text)
    : m_text(std::move(text))
{
}

BridgeKey BridgeKey::from_bytes(std::array<std::uint8_t, byte_count> const& bytes)
{
    static_assert(byte_count % bytes_per_group == 0);
    // Sixteen bytes are a whole number of groups, so encoding cannot fail.
    return BridgeKey(*z85_encode(bytes));
}

bool BridgeKey::matches(std::string_view offered) const
{
    return constant_time_equal(m_text, offered);
}

}
