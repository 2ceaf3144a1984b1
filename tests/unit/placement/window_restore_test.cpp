// The restore procedure: steps in order, the first failure ending the rest,
// and values the window system cannot hold refused before they reach it.

#include "fake_window.h"
#include "placement/window_restore.h"

#include <gtest/gtest.h>
#include <optional>

using namespace tallygrove;
using namespace tallygrove::placement;
using namespace tallygrove::placement::testing;

namespace {

using Calls = std::vector<std::string>;

// Created by the shell: shown, decorated, where the shell put it.
FakeWindowState const created { { 1280, 800 }, { 100, 50 }, false, false, true, true, false };

// The position 300,200 and the previous position 250,150 differ, so the recorded
// set_outer_position call tells which of the two the restore used.
PlacementRecord const resting { 1000, 700, 300, 200, 250, 150, false, true, true, false };

PlacementRecord changed(void (*change)(PlacementRecord&))
{
    auto record = resting;
    change(record);
    return record;
}

// The window is only queried, then shown and focused: a first capture changes neither its geometry
// nor its decorations. Unlike the capture at close, it does not ask is_minimized.
Calls const first_capture_calls { "inner_size", "outer_position", "is_maximized", "is_visible", "has_decorations",
    "is_fullscreen", "show", "focus" };
// The values of `created` in record form. The previous position stays 0,0 because a first capture
// does not fill it.
PlacementRecord const captured_as_created { 1280, 800, 100, 50, 0, 0, false, true, true, false };

// One run of restore_window: what is stored under "main" beforehand, how window and services
// behave, and what must have been called, stored and reported afterwards.
struct RestoreCase {
    char const* rule;
    // No value leaves the cache without a record for the label. An empty PlacementRecord is a
    // different input that must take the same path, the first capture.
    std::optional<PlacementRecord> stored;
    std::uint32_t mask { 63 };
    // A window call that fails is still listed, as the last one. A command refused by the window
    // system's limits is not, because the window is never asked.
    Calls calls;
    // What the label's record is afterwards; empty for no record.
    std::optional<PlacementRecord> stored_after;
    // The failure's text; empty when the restore succeeds.
    std::string failure {};
    // Window behaviour for this row.
    std::string failing_call {};
    bool x11 { false };
    // The monitor list comes from the services, not the window, so failing_call cannot make it
    // fail and it leaves no entry in calls.
    bool monitors_fail { false };
};

// Mask 8 reads only visible, which is true as in an empty record, so that row stores
// PlacementRecord {} rather than nothing. A maximized record goes to prev_x, prev_y; x = 5000
// meets no monitor, so only the position command is dropped. In the INT32_MIN row the right edge
// is -2147483648 + 2147483748 = 100, which counts as on a monitor, so the position is tried and
// refused before the equally oversized width is reached.
std::vector<RestoreCase> const restore_cases {
    { "no record: first capture, show and focus", std::nullopt, 63, first_capture_calls, captured_as_created },
    { "empty record counts as none", PlacementRecord {}, 63, first_capture_calls, captured_as_created },
    { "first capture with mask 8 still shows", std::nullopt, 8, { "is_visible", "show", "focus" },
        PlacementRecord {} },
    { "first capture that fails stores nothing", std::nullopt, 63, { "inner_size", "outer_position" },
        std::nullopt, "fake failure in outer_position", "outer_position" },
    { "resting record on a monitor", resting, 63,
        { "set_decorations on", "set_outer_position 300,200", "set_inner_size 1000x700", "set_fullscreen off",
            "show", "focus" },
        resting },
    { "maximized record moves to the previous position", changed([](auto& r) { r.maximized = true; }), 63,
        { "set_decorations on", "set_outer_position 250,150", "set_inner_size 1000x700", "maximize",
            "set_fullscreen off", "show", "focus" },
        changed([](auto& r) { r.maximized = true; }) },
    { "rectangle on no monitor keeps the shell's position", changed([](auto& r) { r.x = 5000; }), 63,
        { "set_decorations on", "set_inner_size 1000x700", "set_fullscreen off", "show", "focus" },
        changed([](auto& r) { r.x = 5000; }) },
    { "visible false neither hides nor shows", changed([](auto& r) { r.visible = false; }), 63,
        { "set_decorations on", "set_outer_position 300,200", "set_inner_size 1000x700", "set_fullscreen off" },
        changed([](auto& r) { r.visible = false; }) },
    { "undecorated and fullscreen", changed([](auto& r) { r.decorated = false, r.fullscreen = true; }), 63,
        { "set_decorations off", "set_outer_position 300,200", "set_inner_size 1000x700", "set_fullscreen on",
            "show", "focus" },
        changed([](auto& r) { r.decorated = false, r.fullscreen = true; }) },
    { "mask 0 does nothing", resting, 0, {}, resting },
    { "size alone", resting, 1, { "set_inner_size 1000x700" }, resting },
    { "a failing step skips the rest", resting, 63,
        { "set_decorations on", "set_outer_position 300,200", "set_inner_size 1000x700" }, resting,
        "fake failure in set_inner_size", "set_inner_size" },
    { "a failing focus comes last", resting, 63,
        { "set_decorations on", "set_outer_position 300,200", "set_inner_size 1000x700", "set_fullscreen off",
            "show", "focus" },
        resting, "fake failure in focus", "focus" },
    { "no monitor list skips the rest", resting, 63, { "set_decorations on" }, resting, "no monitors here", "",
        false, true },

    // What X11 cannot hold is refused before the window is asked, and the
    // restore stops there like at any failed command.
    { "X11: width beyond 16 bits", changed([](auto& r) { r.width = 4294967295u; }), 63,
        { "set_decorations on", "set_outer_position 300,200" }, changed([](auto& r) { r.width = 4294967295u; }),
        "the window system cannot size a window to 4294967295x700", "", true },
    { "X11: zero width", changed([](auto& r) { r.width = 0; }), 63,
        { "set_decorations on", "set_outer_position 300,200" }, changed([](auto& r) { r.width = 0; }),
        "the window system cannot size a window to 0x700", "", true },
    { "X11: x at the signed 32-bit minimum, on a monitor by the wrapped sum",
        changed([](auto& r) { r.x = INT32_MIN, r.width = 2147483748u; }), 63, { "set_decorations on" },
        changed([](auto& r) { r.x = INT32_MIN, r.width = 2147483748u; }),
        "the window system cannot place a window at -2147483648,200", "", true },
    { "X11: previous position beyond 16 bits for a maximized record",
        changed([](auto& r) { r.maximized = true, r.prev_x = 40000; }), 63, { "set_decorations on" },
        changed([](auto& r) { r.maximized = true, r.prev_x = 40000; }),
        "the window system cannot place a window at 40000,150", "", true },
    { "X11: the extremes it holds pass",
        changed([](auto& r) { r.maximized = true, r.prev_x = -32768, r.prev_y = 32767, r.width = 32767, r.height = 1; }),
        63,
        { "set_decorations on", "set_outer_position -32768,32767", "set_inner_size 32767x1", "maximize",
            "set_fullscreen off", "show", "focus" },
        changed([](auto& r) { r.maximized = true, r.prev_x = -32768, r.prev_y = 32767, r.width = 32767, r.height = 1; }),
        "", "", true },
};

}

// Each row gets its own services, window, cache and guard, so a failure set up for one row cannot
// reach the next.
TEST(WindowRestore, RunsTheStepsInOrderAndStopsAtTheFirstFailure)
{
    for (auto const& row : restore_cases) {
        SCOPED_TRACE(row.rule);
        FakeServices services;
        if (row.x11)
            services.limits = x11_limits();
        if (row.monitors_fail)
            services.monitors_failure = "no monitors here";
        // The label must equal the key used in replace_all and find below; the restore looks the
        // record up by it.
        auto window = services.open("main", created);
        if (!row.failing_call.empty())
            window->fail_calls_named(row.failing_call);
        PlacementCache cache;
        if (row.stored)
            cache.replace_all({ { "main", *row.stored } });
        RestoreGuard guard;

        auto outcome = restore_window(*window, PlacementMask(row.mask), { cache, guard, services }, WhenGuardHeld::Wait);

        EXPECT_EQ(window->calls(), row.calls);
        // Compares optionals, so a row can also require that nothing was stored. Applying a record
        // leaves the stored one as it was, even when a step fails.
        EXPECT_EQ(cache.find("main"), row.stored_after);
        if (row.failure.empty()) {
            // The streamed message is evaluated only when the expectation fails, which is when
            // there is an error to read.
            EXPECT_TRUE(outcome.result().ok()) << outcome.result().error().message;
        } else {
            // Fatal, because error() on the next line needs a failed result; it ends the whole
            // test, not just this row.
            ASSERT_FALSE(outcome.result().ok());
            EXPECT_EQ(outcome.result().error().message, row.failure);
        }
        // The guard must be free again on every path, including the rows that stop at a failing
        // step.
        EXPECT_FALSE(guard.is_held());
    }
}

TEST(WindowRestore, ReportsEachStepAndWhatItAskedOfTheWindow)
{
    FakeServices services;
    auto window = services.open("main", created);
    // Show comes after all the steps that change geometry and before focus, so its failure leaves
    // a long list of completed steps and one never reached.
    window->fail_calls_named("show");
    PlacementCache cache;
    cache.replace_all({ { "main", changed([](auto& r) { r.maximized = true; }) } });
    RestoreGuard guard;

    auto outcome = restore_window(*window, PlacementMask::all(), { cache, guard, services }, WhenGuardHeld::Wait);

    EXPECT_EQ(outcome.kind, RestoreOutcome::Kind::AppliedRecord);
    // Monitors counts as a step of its own although it makes no window call. The failed step is
    // not among the completed ones, and Focus appears nowhere.
    EXPECT_EQ(outcome.completed,
        (std::vector { RestoreStep::Decorations, RestoreStep::Monitors, RestoreStep::Position, RestoreStep::Size,
            RestoreStep::Maximize, RestoreStep::Fullscreen }));
    EXPECT_EQ(outcome.failed_step, RestoreStep::Show);
    // The record is maximized, so this is its previous position and not 300,200.
    EXPECT_EQ(outcome.requested_position, (shell::PhysicalPosition { 250, 150 }));
    EXPECT_EQ(outcome.requested_size, (shell::PhysicalSize { 1000, 700 }));
    EXPECT_TRUE(outcome.requested_maximize);
    // The record's false is passed on as a request to leave fullscreen, not skipped as nothing to
    // do.
    EXPECT_EQ(outcome.requested_fullscreen, false);
}

// The guard can only be seen held from inside the restore, so the window itself looks at it during
// a command and the test reads the answer afterwards.
TEST(WindowRestore, HoldsTheRestoreGuardWhileItTalksToTheWindow)
{
    // A window whose first command looks at the guard from inside the restore.
    class GuardWatchingWindow final : public shell::ShellWindow {
    public:
        explicit GuardWatchingWindow(RestoreGuard& guard) : m_guard(guard) { }
        std::string const& label() const override { return m_label; }
        // Fixed answers that only complete the interface: applying a stored record asks the window
        // none of these queries.
        Result<shell::PhysicalSize> inner_size() override { return shell::PhysicalSize { 1, 1 }; }
        Result<shell::PhysicalPosition> outer_position() override { return shell::PhysicalPosition {}; }
        Result<bool> is_maximized() override { return false; }
        Result<bool> is_minimized() override { return false; }
        Result<bool> is_visible() override { return true; }
        Result<bool> has_decorations() override { return true; }
        Result<bool> is_fullscreen() override { return false; }
        // With a usable record and the full mask this is the first command, so the guard must
        // already be held before anything is changed.
        Result<void> set_decorations(shell::Decorations) override
        {
            held_during_command = m_guard.is_held();
            return {};
        }
        Result<void> set_outer_position(shell::PhysicalPosition) override { return {}; }
        Result<void> set_inner_size(shell::PhysicalSize) override { return {}; }
        Result<void> maximize() override { return {}; }
        Result<void> set_fullscreen(shell::Fullscreen) override { return {}; }
        Result<void> show() override { return {}; }
        Result<void> focus() override { return {}; }
        // Starts false, so a restore that never reaches set_decorations fails the test as well.
        bool held_during_command { false };

    private:
        RestoreGuard& m_guard;
        // Must match the key the record is stored under. With another label the restore would find
        // no record and make a first capture, which never calls set_decorations.
        std::string m_label { "main" };
    };

    FakeServices services;
    PlacementCache cache;
    cache.replace_all({ { "main", resting } });
    // Declared before the window, which keeps a reference to it, and so destroyed after it. The
    // restore gets this same guard; with a different one the window would watch the wrong object.
    RestoreGuard guard;
    GuardWatchingWindow window(guard);
    auto outcome = restore_window(window, PlacementMask::all(), { cache, guard, services }, WhenGuardHeld::Wait);
    EXPECT_TRUE(outcome.result().ok());
    EXPECT_TRUE(window.held_during_command);
    EXPECT_FALSE(guard.is_held());
}
