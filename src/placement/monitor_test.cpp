#include "placement/monitor_test.h"

#include <array>
#include <cstdint>

namespace tallygrove::placement {
namespace {

bool corner_on(shell::MonitorBounds const& monitor, std::int32_t x, std::int32_t y)
{
    // The monitor's own right and bottom edges are taken in 64 bits: they
    // are the window system's figures and must not wrap.
    std::int64_t right = std::int64_t { monitor.left } + monitor.width;
    std::int64_t bottom = std::int64_t { monitor.top } + monitor.height;
    return monitor.left <= x && x < right && monitor.top <= y && y < bottom;
}

}

bool lies_on_a_monitor(PlacementRecord const& record, std::span<shell::MonitorBounds const> monitors)
{
    std::int32_t right = corner_sum(record.x, record.width);
    std::int32_t bottom = corner_sum(record.y, record.height);
    std::array<std::array<std::int32_t, 2>, 4> corners { {
        { record.x, record.y },
        { right, record.y },
        { record.x, bottom },
        { right, bottom },
    } };
    for (auto const& monitor : monitors) {
        for (auto const& [x, y] : corners) {
            if (corner_on(monitor, x, y))
                return true;
        }
    }
    return false;
}

}
