#pragma once

// The page bridge's per-run key: sixteen random bytes, written as twenty
// Z85 characters into every page's bootstrap script and carried back with
// every request. A request without it did not come from a page that the
// shell prepared, and gets no answer at all.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tallygrove::permissions {

// Z85 as ZeroMQ's RFC 32 defines it: every four bytes, read as a big-endian
// number, become five characters of an 85-character alphabet that needs no
// escaping in a script string. Fails when the size is not a multiple of 4.
[[nodiscard]] std::optional<std::string> z85_encode(std::span<std::uint8_t const> bytes);

// The reverse. Fails when the length is not a multiple of 5, on a character
// outside the alphabet, and on a group of five whose value exceeds 32 bits.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> z85_decode(std::string_view text);

// Compares without stopping at the first difference, so the time taken does
// not tell how many leading characters of a guess were right. Texts of
// different lengths compare unequal at once: the key's length is no secret.
bool constant_time_equal(std::string_view left, std::string_view right);

class BridgeKey {
public:
    static constexpr std::size_t byte_count = 16;

    // The shell draws the bytes from the system's random source; this type
    // only encodes and compares, so that it stays free of platform calls.
    static BridgeKey from_bytes(std::array<std::uint8_t, byte_count> const& bytes);

    // The twenty characters a page must send back.
    std::string const& text() const { return m_text; }

    bool matches(std::string_view offered) const;

private:
    explicit BridgeKey(std::string text);

    std::string m_text;
};

}
