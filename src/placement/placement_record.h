#pragma once

// One window's saved placement and the mask that chooses which of its
// properties a capture reads and a restore applies.

#include <cstdint>

namespace tallygrove::placement {

// Fields in the order they are written to the file. Sizes are the inner
// (client-area) size, positions the outer frame's top-left corner, both in
// physical pixels.
struct PlacementRecord {
    std::uint32_t width { 0 };
    std::uint32_t height { 0 };
    std::int32_t x { 0 };
    std::int32_t y { 0 };
    // Where the window stood before its most recent recorded move.
    std::int32_t prev_x { 0 };
    std::int32_t prev_y { 0 };
    bool maximized { false };
    bool visible { true };
    bool decorated { true };
    bool fullscreen { false };

    bool operator==(PlacementRecord const&) const = default;

    // A record equal to the default one carries nothing worth restoring.
    bool is_empty() const { return *this == PlacementRecord {}; }
};

// An unsigned 32-bit bit set; values above 63 are invalid.
class PlacementMask {
public:
    static constexpr std::uint32_t size = 1;
    static constexpr std::uint32_t position = 2;
    static constexpr std::uint32_t maximized = 4;
    static constexpr std::uint32_t visible = 8;
    static constexpr std::uint32_t decorated = 16;
    static constexpr std::uint32_t fullscreen = 32;
    static constexpr std::uint32_t all_bits = 63;

    constexpr explicit PlacementMask(std::uint32_t bits)
        : m_bits(bits)
    {
    }
    static constexpr PlacementMask all() { return PlacementMask(all_bits); }

    constexpr std::uint32_t bits() const { return m_bits; }
    constexpr bool is_valid() const { return m_bits <= all_bits; }
    constexpr bool has_any(std::uint32_t wanted) const { return (m_bits & wanted) != 0; }

private:
    std::uint32_t m_bits;
};

}
