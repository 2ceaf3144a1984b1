#pragma once

#include <cstdint>
#include <limits>

namespace tallygrove::shell {

// All figures the shell hands out are physical (device) pixels.
struct PhysicalSize {
    std::uint32_t width { 0 };
    std::uint32_t height { 0 };
    bool operator==(PhysicalSize const&) const = default;
};

struct PhysicalPosition {
    std::int32_t x { 0 };
    std::int32_t y { 0 };
    bool operator==(PhysicalPosition const&) const = default;
};

// A monitor's full bounds, not its work area.
struct MonitorBounds {
    std::int32_t left { 0 };
    std::int32_t top { 0 };
    std::uint32_t width { 0 };
    std::uint32_t height { 0 };
    bool operator==(MonitorBounds const&) const = default;
};

// The positions and sizes the window system can hold, physical pixels. A
// command given a value outside them is refused, never passed on cut short.
struct CoordinateLimits {
    std::int32_t least_position { std::numeric_limits<std::int32_t>::min() };
    std::int32_t greatest_position { std::numeric_limits<std::int32_t>::max() };
    std::uint32_t least_size { 0 };
    std::uint32_t greatest_size { std::numeric_limits<std::uint32_t>::max() };

    bool holds(PhysicalPosition position) const
    {
        return position.x >= least_position && position.x <= greatest_position && position.y >= least_position
            && position.y <= greatest_position;
    }
    bool holds(PhysicalSize size) const
    {
        return size.width >= least_size && size.width <= greatest_size && size.height >= least_size
            && size.height <= greatest_size;
    }
};

}
