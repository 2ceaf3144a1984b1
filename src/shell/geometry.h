#pragma once

#include <cstdint>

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

}
