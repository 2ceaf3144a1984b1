// The capture at close and save, and the first capture of a new window.

#include "fake_window.h"
#include "placement/window_capture.h"

#include <gtest/gtest.h>

using namespace tallygrove;
using namespace tallygrove::placement;
using namespace tallygrove::placement::testing;

namespace {

using Calls = std::vector<std::string>;

// Size, position, visible, decorated and fullscreen all differ from what resting() reports, so a
// field the capture wrote can be told from one it left alone. The previous position 5, 6 comes out
// unchanged in every row.
PlacementRecord const before { 1000, 700, 30, 40, 5, 6, false, true, true, false };

// Neither maximized nor minimized; fullscreen, which suspends no capture.
FakeWindowState resting() { return { { 1400, 900 }, { 200, 100 }, false, false, false, false, true }; }

// Takes a plain function pointer, so the lambdas in the rows must capture nothing.
FakeWindowState with(void (*change)(FakeWindowState&))
{
    auto state = resting();
    change(state);
    return state;
}

struct CaptureCase {
    char const* rule;
    FakeWindowState state;
    // Bits as the rows use them: 2 position, 4 maximized, 8 visible, 48 decorated and fullscreen
    // together, 63 everything.
    std::uint32_t mask;
    // Counted from 1 in call order; 0 lets every query succeed. With 2 and mask 63 it is
    // is_minimized that fails.
    int failing_call;
    Calls calls;
    PlacementRecord after;
    bool fails;
};

// is_maximized and is_minimized lead because a true answer to either drops the size and position
// queries at the end.
Calls const every_query { "is_maximized", "is_minimized", "is_fullscreen", "has_decorations", "is_visible",
    "inner_size", "outer_position" };

// Size { 0, 900 } keeps the old 1000x700 whole, not 1000x900, while the position still becomes
// 200,100. The maximized answer is kept only once is_minimized has succeeded too: failing call 2
// leaves maximized false though the window said true, failing call 3 keeps the true.
std::vector<CaptureCase> const capture_cases {
    { "all properties of a resting window", resting(), 63, 0, every_query,
        { 1400, 900, 200, 100, 5, 6, false, false, false, true }, false },
    { "maximized: size and position stay", with([](auto& s) { s.maximized = true; }), 63, 0,
        { "is_maximized", "is_minimized", "is_fullscreen", "has_decorations", "is_visible" },
        { 1000, 700, 30, 40, 5, 6, true, false, false, true }, false },
    { "minimized: size and position stay", with([](auto& s) { s.minimized = true; }), 63, 0,
        { "is_maximized", "is_minimized", "is_fullscreen", "has_decorations", "is_visible" },
        { 1000, 700, 30, 40, 5, 6, false, false, false, true }, false },
    { "a zero side keeps the old size", with([](auto& s) { s.size = { 0, 900 }; }), 63, 0, every_query,
        { 1000, 700, 200, 100, 5, 6, false, false, false, true }, false },
    { "visible only", resting(), 8, 0, { "is_visible" }, { 1000, 700, 30, 40, 5, 6, false, false, true, false },
        false },
    { "decorated and fullscreen only", resting(), 48, 0, { "is_fullscreen", "has_decorations" },
        { 1000, 700, 30, 40, 5, 6, false, true, false, true }, false },
    { "maximized only asks no minimized", with([](auto& s) { s.maximized = true; }), 4, 0, { "is_maximized" },
        { 1000, 700, 30, 40, 5, 6, true, true, true, false }, false },
    { "position only", resting(), 2, 0, { "is_maximized", "is_minimized", "outer_position" },
        { 1000, 700, 200, 100, 5, 6, false, true, true, false }, false },
    { "nothing asked for mask 0", resting(), 0, 0, {}, before, false },
    { "failure at the second query sets nothing", with([](auto& s) { s.maximized = true; }), 63, 2,
        { "is_maximized", "is_minimized" }, before, true },
    { "failure at the third query keeps maximized", with([](auto& s) { s.maximized = true; }), 63, 3,
        { "is_maximized", "is_minimized", "is_fullscreen" }, { 1000, 700, 30, 40, 5, 6, true, true, true, false },
        true },
    { "failure at the position keeps the size", resting(), 63, 7, every_query,
        { 1400, 900, 30, 40, 5, 6, false, false, false, true }, true },
};

}

TEST(WindowCapture, QueriesInOrderAndKeepsWhatWasReadBeforeAFailure)
{
    for (auto const& row : capture_cases) {
        SCOPED_TRACE(row.rule);
        FakeWindow window("main", row.state);
        if (row.failing_call)
            window.fail_at_call(row.failing_call);
        // The result carries the fields that were read beside the failure, so a failing row can
        // still check what was kept.
        auto capture = capture_window(window, PlacementMask(row.mask));
        auto record = before;
        capture.fields.apply_to(record);
        EXPECT_EQ(window.calls(), row.calls);
        EXPECT_EQ(record, row.after);
        EXPECT_EQ(capture.failure.has_value(), row.fails);
    }
}

TEST(WindowCapture, FirstCaptureTakesEverythingAsItIsZeroSizesIncluded)
{
    // Maximized and zero-sized at once: either would make capture_window keep the old size, but a
    // new window has no older values to keep.
    FakeWindow window("main", { { 0, 0 }, { -20, 30 }, true, false, false, false, true });
    auto record = first_capture(window, PlacementMask::all());
    ASSERT_TRUE(record.ok());
    EXPECT_EQ(record.value(), (PlacementRecord { 0, 0, -20, 30, 0, 0, true, false, false, true }));
    EXPECT_EQ(window.calls(), (Calls { "inner_size", "outer_position", "is_maximized", "is_visible",
                                  "has_decorations", "is_fullscreen" }));
}

TEST(WindowCapture, FirstCaptureStartsFromTheEmptyRecordAndFailsWhole)
{
    FakeWindow partial("main", resting());
    auto masked = first_capture(partial, PlacementMask(PlacementMask::size));
    ASSERT_TRUE(masked.ok());
    // Fields outside the mask hold the empty record's values: position 0,0 with visible and
    // decorated true, though this window reports 200,100 and false for both.
    EXPECT_EQ(masked.value(), (PlacementRecord { 1400, 900, 0, 0, 0, 0, false, true, true, false }));

    FakeWindow failing("main", resting());
    failing.fail_calls_named("is_visible");
    // Three answers are already in when is_visible, the fourth query, fails; none of them is
    // returned, unlike with capture_window.
    auto failed = first_capture(failing, PlacementMask::all());
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message, "fake failure in is_visible");
}
