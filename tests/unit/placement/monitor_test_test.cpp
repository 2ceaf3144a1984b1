// Which saved rectangles count as lying on a monitor.

#include "placement/monitor_test.h"

#include <gtest/gtest.h>
#include <vector>

using namespace tallygrove;
using namespace tallygrove::placement;
using shell::MonitorBounds;

namespace {

// Checks lies_on_a_monitor against a table of rectangles and monitor lists, and corner_sum against
// worked sums. A rectangle counts when one of its corners is on a monitor, so one that covers the
// monitor with its corners outside does not. A monitor includes its left and top edges and
// excludes its right and bottom ones. Corner positions wrap as signed 32-bit values, which the
// last rows rely on.
struct MonitorCase {
    char const* rule;
    std::int32_t x, y;
    std::uint32_t width, height;
    std::vector<MonitorBounds> monitors;
    bool on_a_monitor;
};

// The rows of monitor_cases copy these lists while it is initialised, so they must stay defined
// above it.
std::vector<MonitorBounds> const one { { 0, 0, 1920, 1080 } };
std::vector<MonitorBounds> const two { { 0, 0, 1920, 1080 }, { 1920, 0, 1280, 1024 } };
// Starts where INT32_MAX + 1 lands after wrapping, so the right corner of a one-pixel-wide window
// at INT32_MAX falls on it.
std::vector<MonitorBounds> const at_the_far_left { { INT32_MIN, 0, 100, 100 } };

// In the last two rows a width of 4294967295 acts as -1: from 1920 the right corner is 1919, the
// monitor's last column, and from 1921 it is 1920, just off it.
std::vector<MonitorCase> const monitor_cases {
    { "top-left corner on the monitor's top-left corner", 0, 0, 800, 600, one, true },
    { "left edge exactly on the monitor's right edge", 1920, 10, 800, 600, one, false },
    { "top edge exactly on the monitor's bottom edge", 10, 1080, 800, 600, one, false },
    { "right edge exactly on the monitor's left edge", -800, 10, 800, 600, one, true },
    { "bottom edge exactly on the monitor's top edge", 10, -600, 800, 600, one, true },
    { "one pixel short of the left edge", -801, 10, 800, 600, one, false },
    { "one pixel short of the top edge", 10, -601, 800, 600, one, false },
    { "only the bottom-right corner inside", -700, -500, 800, 600, one, true },
    { "covers the monitor without a corner on it", -10, -10, 3000, 3000, one, false },
    { "on the second monitor only", 1920, 10, 800, 600, two, true },
    { "beyond both monitors", 3200, 10, 800, 600, two, false },
    { "no monitor at all", 0, 0, 800, 600, {}, false },
    { "zero size at the origin", 0, 0, 0, 0, one, true },
    { "right corner sum wraps past the largest position", INT32_MAX, 0, 1, 1, at_the_far_left, true },
    { "wrapped sum lands on the monitor", INT32_MIN, 10, 2147483748u, 600, one, true },
    { "largest width wraps back onto the monitor", 1920, 10, 4294967295u, 600, one, true },
    { "largest width wraps to just off the monitor", 1921, 10, 4294967295u, 600, one, false },
};

}

TEST(MonitorTest, FollowsTheCornerRules)
{
    for (auto const& row : monitor_cases) {
        SCOPED_TRACE(row.rule);
        PlacementRecord record;
        record.x = row.x;
        record.y = row.y;
        record.width = row.width;
        record.height = row.height;
        EXPECT_EQ(lies_on_a_monitor(record, row.monitors), row.on_a_monitor);
    }
}

TEST(MonitorTest, UsesXAndYEvenForAMaximizedRecord)
{
    // The previous position 10,10 is on the monitor while x and y are not, and the result is still
    // false although the record is maximized. The second half reverses the two.
    PlacementRecord record { 800, 600, 5000, 5000, 10, 10, true, true, true, false };
    EXPECT_FALSE(lies_on_a_monitor(record, one));
    record.x = 10;
    record.y = 10;
    record.prev_x = 5000;
    EXPECT_TRUE(lies_on_a_monitor(record, one));
}

TEST(MonitorTest, CornerSumsWrapAsSigned32Bit)
{
    // The sum is taken modulo 2^32 and read as signed: INT32_MIN + 2147483748 gives 100.
    struct Sum {
        std::int32_t origin;
        std::uint32_t extent;
        std::int32_t wrapped;
    } const sums[] = {
        { INT32_MAX, 1, INT32_MIN },
        { -1, 4294967295u, -2 },
        { INT32_MIN, 2147483748u, 100 },
        { 10, 20, 30 },
        { -30, 20, -10 },
    };
    for (auto const& sum : sums)
        EXPECT_EQ(corner_sum(sum.origin, sum.extent), sum.wrapped) << sum.origin << " + " << sum.extent;
}
