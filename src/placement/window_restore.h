#pragma once

// Bringing a window back to its saved placement, or taking its first one.

#include "base/result.h"
#include "placement/placement_cache.h"
#include "placement/placement_record.h"
#include "shell/shell_window.h"
#include "shell/window_services.h"

#include <optional>
#include <vector>

namespace tallygrove::placement {

// The window calls of a restore, in the order they run.
enum class RestoreStep {
    Decorations,
    Monitors,
    Position,
    Size,
    Maximize,
    Fullscreen,
    Show,
    Focus,
    FirstCapture,
};

char const* restore_step_name(RestoreStep step);

struct RestoreOutcome {
    enum class Kind {
        // A usable record was found and applied (perhaps only in part).
        AppliedRecord,
        // No usable record: the window's placement was taken as it is.
        FirstCapture,
        // Another restore held the guard: nothing was read or applied.
        Skipped,
    };
    Kind kind { Kind::FirstCapture };
    // Steps that succeeded, in order.
    std::vector<RestoreStep> completed;
    // The step that failed and why; the steps after it did not run.
    std::optional<RestoreStep> failed_step;
    std::optional<Error> failure;

    // What the window was asked to become, for whoever waits for the
    // window system to carry it out before tracking the window.
    std::optional<shell::PhysicalPosition> requested_position;
    std::optional<shell::PhysicalSize> requested_size;
    bool requested_maximize { false };
    std::optional<bool> requested_fullscreen;

    Result<void> result() const
    {
        if (failure)
            return *failure;
        return {};
    }
};

// What a restore does when another restore holds the guard.
enum class WhenGuardHeld {
    // Waits for it: a restore that a page asked for, on a worker thread.
    Wait,
    // Does nothing: the loop thread's own restore steps. The restore holding
    // the guard may be waiting for the loop thread to carry out its window
    // calls, so waiting here would stop both for good.
    Skip,
};

struct RestoreTools {
    PlacementCache& cache;
    RestoreGuard& guard;
    shell::WindowServices& services;
};

// Holds the restore guard throughout. Reads the record under the cache lock
// and talks to the window outside it; a first capture stores its record
// under the lock again, replacing an empty one. With WhenGuardHeld::Skip and
// the guard held elsewhere, the outcome is Skipped and nothing is touched.
RestoreOutcome restore_window(shell::ShellWindow& window, PlacementMask mask, RestoreTools tools,
    WhenGuardHeld when_held);

// Before a window is first shown: applies its usable record's decorations,
// position, size, maximized and fullscreen state, so that the window appears
// where it was left instead of jumping there from the default place. It
// neither shows nor focuses, and stores nothing: the restore at creation
// still runs on the shown window, applies the same record again and is the
// one whose outcome counts, and a window without a usable record is left
// alone for its first capture once it is shown (a window not shown yet would
// report no place and no visibility). Empty when there was no usable record.
// Runs on the loop thread: it skips while another restore holds the guard.
std::optional<RestoreOutcome> place_before_showing(shell::ShellWindow& window, PlacementMask mask,
    RestoreTools tools);

}
