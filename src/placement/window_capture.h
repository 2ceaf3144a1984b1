#pragma once

// Reading a window's placement. Captures talk to the window only; storing
// what they read is a separate step under the cache lock, so that no thread
// waits for the event-loop thread while it holds that lock.

#include "base/result.h"
#include "placement/placement_record.h"
#include "shell/shell_window.h"

#include <optional>

namespace tallygrove::placement {

// What a capture read, field by field; a field stays empty when the mask
// left it out, the window's state ruled it out, or a query failed first.
struct CapturedFields {
    std::optional<bool> maximized;
    std::optional<bool> fullscreen;
    std::optional<bool> decorated;
    std::optional<bool> visible;
    std::optional<shell::PhysicalSize> size;
    std::optional<shell::PhysicalPosition> position;

    // Writes the captured fields into `record`. Never touches prev_x/prev_y.
    void apply_to(PlacementRecord& record) const;
};

struct Capture {
    CapturedFields fields;
    // The first query that failed; the fields read before it are kept.
    std::optional<Error> failure;
};

// The capture at a close request and in a save: maximized and minimized
// are asked first (as the mask needs them), then fullscreen, decorations
// and visibility; size and position only for a window neither maximized
// nor minimized, and a size with a zero side is not taken.
Capture capture_window(shell::ShellWindow& window, PlacementMask mask);

// The first capture of a window without a usable record: the empty record
// with the masked properties read as they are, zero sizes included.
[[nodiscard]] Result<PlacementRecord> first_capture(shell::ShellWindow& window, PlacementMask mask);

}
