/*
 * Brings a window to its saved placement, or records its present one when no usable record exists.
 * Both entry points take the restore guard first, look the record up by the window's label and
 * hand a usable one to the same sequence of window calls. Each call's result passes through one
 * helper that logs success or notes the failure, and the first failure ends the sequence with the
 * earlier calls left in effect. The outcome also carries what was requested, so a caller can wait
 * for it to happen.
 */
#include "placement/window_restore.h"

#include "placement/monitor_test.h"
#include "placement/window_capture.h"

#include <string>

namespace tallygrove::placement {

using shell::Decorations;
using shell::Fullscreen;
using shell::PhysicalPosition;
using shell::PhysicalSize;
using shell::ShellWindow;

char const* restore_step_name(RestoreStep step)
{
    switch (step) {
    case RestoreStep::Decorations:
        return "decorations";
    case RestoreStep::Monitors:
        return "monitors";
    case RestoreStep::Position:
        return "position";
    case RestoreStep::Size:
        return "size";
    case RestoreStep::Maximize:
        return "maximize";
    case RestoreStep::Fullscreen:
        return "fullscreen";
    case RestoreStep::Show:
        return "show";
    case RestoreStep::Focus:
        return "focus";
    case RestoreStep::FirstCapture:
        return "first capture";
    }
    return "unknown";
}

namespace {

// Notes one step's result; false stops the restore.
bool step(RestoreOutcome& outcome, RestoreStep which, Result<void> result)
{
    // The window call has already run by now, as it is evaluated as this function's argument.
    // Callers must return on false, or later steps would run and a second failure would replace
    // the first.
    if (!result) {
        outcome.failed_step = which;
        outcome.failure = result.error();
        return false;
    }
    outcome.completed.push_back(which);
    return true;
}

Result<void> move_within_limits(ShellWindow& window, PhysicalPosition target, shell::CoordinateLimits const& limits)
{
    // Out-of-range targets are refused here with an error, before the window is asked, so they
    // count as a failed step and not as a move to some other place.
    if (!limits.holds(target))
        return make_error("the window system cannot place a window at " + std::to_string(target.x) + ","
            + std::to_string(target.y));
    return window.set_outer_position(target);
}

Result<void> size_within_limits(ShellWindow& window, PhysicalSize target, shell::CoordinateLimits const& limits)
{
    if (!limits.holds(target))
        return make_error("the window system cannot size a window to " + std::to_string(target.width) + "x"
            + std::to_string(target.height));
    return window.set_inner_size(target);
}

// Steps 3 to 8: every call in order, the first failure ending the rest.
void apply_record(ShellWindow& window, PlacementRecord const& record, PlacementMask mask, RestoreTools tools,
    RestoreOutcome& outcome)
{
    using Mask = PlacementMask;
    auto limits = tools.services.coordinate_limits();
    if (mask.has_any(Mask::decorated)
        && !step(outcome, RestoreStep::Decorations,
            window.set_decorations(record.decorated ? Decorations::On : Decorations::Off)))
        return;
    if (mask.has_any(Mask::position)) {
        auto monitors = tools.services.monitors();
        if (!step(outcome, RestoreStep::Monitors, monitors ? Result<void>() : Result<void>(monitors.error())))
            return;
        // A record that lies on none of the monitors leaves the window where it is. No step is
        // logged for the move, and size and the other properties are still applied.
        if (lies_on_a_monitor(record, monitors.value())) {
            // For a maximized record x and y may be the maximized frame's corner, so the place
            // before the last move is used. With x,y at 0,0 and prev at 100,80 the target is
            // 100,80.
            PhysicalPosition target = record.maximized ? PhysicalPosition { record.prev_x, record.prev_y }
                                                       : PhysicalPosition { record.x, record.y };
            // Set before the call, so a request that fails is still reported in the outcome.
            outcome.requested_position = target;
            if (!step(outcome, RestoreStep::Position, move_within_limits(window, target, limits)))
                return;
        }
    }
    if (mask.has_any(Mask::size)) {
        PhysicalSize target { record.width, record.height };
        outcome.requested_size = target;
        if (!step(outcome, RestoreStep::Size, size_within_limits(window, target, limits)))
            return;
    }
    // Comes after position and size, so that those set the window's resting frame first. A record
    // that is not maximized makes no call here, so a window already maximized is not taken out of
    // that state.
    if (mask.has_any(Mask::maximized) && record.maximized) {
        outcome.requested_maximize = true;
        if (!step(outcome, RestoreStep::Maximize, window.maximize()))
            return;
    }
    if (mask.has_any(Mask::fullscreen)) {
        outcome.requested_fullscreen = record.fullscreen;
        if (!step(outcome, RestoreStep::Fullscreen,
                window.set_fullscreen(record.fullscreen ? Fullscreen::On : Fullscreen::Off)))
            return;
    }
    // A record saved as hidden makes no call: the window is neither shown nor hidden. Focus is
    // tried only once showing has succeeded.
    if (mask.has_any(Mask::visible) && record.visible) {
        if (step(outcome, RestoreStep::Show, window.show()))
            step(outcome, RestoreStep::Focus, window.focus());
    }
}

void take_first_capture(ShellWindow& window, PlacementMask mask, RestoreTools tools, RestoreOutcome& outcome)
{
    auto captured = first_capture(window, mask);
    if (!step(outcome, RestoreStep::FirstCapture,
            captured ? Result<void>() : Result<void>(captured.error())))
        return;
    // The lock is taken only now, after the window has answered, and the assignment creates the
    // record or replaces an empty one.
    tools.cache.with_records([&](PlacementTable& records) { records[window.label()] = captured.value(); });
    // Depends on the mask alone; the captured visible flag was read before this call and is not
    // consulted.
    if (mask.has_any(PlacementMask::visible)) {
        if (step(outcome, RestoreStep::Show, window.show()))
            step(outcome, RestoreStep::Focus, window.focus());
    }
}

}

RestoreOutcome restore_window(ShellWindow& window, PlacementMask mask, RestoreTools tools, WhenGuardHeld when_held)
{
    // Lives until the function returns, so the guard covers the lookup, the window calls and the
    // storing of a first capture.
    std::optional<RestoreGuard::Held> held;
    if (when_held == WhenGuardHeld::Wait)
        held.emplace(tools.guard.hold());
    else
        held = tools.guard.try_hold();
    RestoreOutcome outcome;
    if (!held) {
        outcome.kind = RestoreOutcome::Kind::Skipped;
        return outcome;
    }
    auto record = tools.cache.find(window.label());
    // A default record, such as the one added when a window is created, counts as empty and leads
    // to a first capture just as a missing one does.
    if (record && !record->is_empty()) {
        outcome.kind = RestoreOutcome::Kind::AppliedRecord;
        apply_record(window, *record, mask, tools, outcome);
    } else {
        outcome.kind = RestoreOutcome::Kind::FirstCapture;
        take_first_capture(window, mask, tools, outcome);
    }
    return outcome;
}

}

namespace tallygrove::placement {

std::optional<RestoreOutcome> place_before_showing(ShellWindow& window, PlacementMask mask, RestoreTools tools)
{
    RestoreOutcome outcome;
    auto held = tools.guard.try_hold();
    if (!held) {
        outcome.kind = RestoreOutcome::Kind::Skipped;
        return outcome;
    }
    auto record = tools.cache.find(window.label());
    if (!record || record->is_empty())
        return std::nullopt;
    outcome.kind = RestoreOutcome::Kind::AppliedRecord;
    // Clearing the visible bit keeps the shared sequence from showing or focusing the window: a
    // mask of 63 becomes 55.
    apply_record(window, *record, PlacementMask(mask.bits() & ~PlacementMask::visible), tools, outcome);
    return outcome;
}

}
