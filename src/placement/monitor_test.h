#pragma once

#include "placement/placement_record.h"
#include "shell/geometry.h"

#include <span>

namespace tallygrove::placement {

// Whether the record's saved rectangle (x, y, width, height; always x and y,
// also for a maximized record) has at least one corner on a monitor. The
// corner sums wrap as signed 32-bit figures do; a monitor owns its left and
// top edges, not its right and bottom ones.
bool lies_on_a_monitor(PlacementRecord const& record, std::span<shell::MonitorBounds const> monitors);

// x + width as a signed 32-bit sum. Done in unsigned arithmetic, where the
// wrap is defined, and converted back, which C++20 defines as modulo 2^32.
constexpr std::int32_t corner_sum(std::int32_t origin, std::uint32_t extent)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(origin) + extent);
}

}
