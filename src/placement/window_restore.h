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

struct RestoreTools {
    PlacementCache& cache;
    RestoreGuard& guard;
    shell::WindowServices& services;
};

// Holds the restore guard throughout. Reads the record under the cache lock
// and talks to the window outside it; a first capture stores its record
// under the lock again, replacing an empty one.
RestoreOutcome restore_window(shell::ShellWindow& window, PlacementMask mask, RestoreTools tools);

}
