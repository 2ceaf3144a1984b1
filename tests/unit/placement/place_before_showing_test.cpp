// Placing a window before it is first shown: the record's placement without
// show or focus, nothing stored, and nothing at all without a usable record.

#include "fake_window.h"
#include "placement/placement_memory.h"
#include "placement/window_restore.h"

#include <gtest/gtest.h>
#include <optional>

using namespace tallygrove;
using namespace tallygrove::placement;
using namespace tallygrove::placement::testing;

namespace {

using Calls = std::vector<std::string>;

// Made by the shell, not shown yet: it reports no place and no visibility.
FakeWindowState const unshown { { 1280, 800 }, { 0, 0 }, false, false, false, true, false };

PlacementRecord const resting { 1000, 700, 300, 200, 250, 150, false, true, true, false };

PlacementRecord changed(void (*change)(PlacementRecord&))
{
    auto record = resting;
    change(record);
    return record;
}

struct PrepareCase {
    char const* rule;
    std::optional<PlacementRecord> stored;
    std::uint32_t mask;
    // Empty when nothing was applied at all.
    std::optional<Calls> calls;
};

std::vector<PrepareCase> const prepare_cases {
    { "no record: left alone for the first capture once shown", std::nullopt, 63, std::nullopt },
    { "the empty record counts as none", PlacementRecord {}, 63, std::nullopt },
    { "resting record: placed and sized, neither shown nor focused", resting, 63,
        Calls { "set_decorations on", "set_outer_position 300,200", "set_inner_size 1000x700", "set_fullscreen off" } },
    { "maximized record: the previous position, then maximized", changed([](auto& r) { r.maximized = true; }), 63,
        Calls { "set_decorations on", "set_outer_position 250,150", "set_inner_size 1000x700", "maximize",
            "set_fullscreen off" } },
    { "fullscreen and undecorated", changed([](auto& r) { r.fullscreen = true, r.decorated = false; }), 63,
        Calls { "set_decorations off", "set_outer_position 300,200", "set_inner_size 1000x700", "set_fullscreen on" } },
    { "off every monitor: only what does not place it", changed([](auto& r) { r.y = -9000; }), 63,
        Calls { "set_decorations on", "set_inner_size 1000x700", "set_fullscreen off" } },
    { "the mask still chooses", resting, 1 | 8, Calls { "set_inner_size 1000x700" } },
};

}

TEST(PlaceBeforeShowing, AppliesAUsableRecordWithoutShowingOrStoring)
{
    for (auto const& row : prepare_cases) {
        SCOPED_TRACE(row.rule);
        FakeServices services;
        auto window = services.open("main", unshown);
        PlacementCache cache;
        if (row.stored)
            cache.replace_all({ { "main", *row.stored } });
        auto before = cache.snapshot();
        RestoreGuard guard;

        auto outcome = place_before_showing(*window, PlacementMask(row.mask), { cache, guard, services });

        EXPECT_EQ(outcome.has_value(), row.calls.has_value());
        EXPECT_EQ(window->calls(), row.calls.value_or(Calls {}));
        EXPECT_FALSE(window->state().visible);
        EXPECT_EQ(cache.snapshot(), before);
        EXPECT_FALSE(guard.is_held());
    }
}

TEST(PlaceBeforeShowing, TheRestoreAtCreationStillTakesTheFirstCaptureOnceShown)
{
    // Without a record the prepared window is not asked anything, so no
    // query of the unshown window can become the stored first capture.
    FakeServices services;
    PlacementSettings settings;
    settings.identifier = "com.quorvex.tallygrove";
    PlacementMemory memory(settings, services);
    auto window = services.open("main", unshown);

    EXPECT_FALSE(memory.on_window_prepared(*window).has_value());
    EXPECT_TRUE(window->calls().empty());
    EXPECT_FALSE(memory.cache().find("main").has_value());

    window->set_state({ { 1280, 800 }, { 640, 300 }, false, false, true, true, false });
    memory.on_window_created(*window);
    EXPECT_EQ(memory.cache().find("main"), (PlacementRecord { 1280, 800, 640, 300, 0, 0, false, true, true, false }));
}
