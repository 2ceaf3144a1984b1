/*
 * Reads a window's placement through the queries the mask selects, gathering answers in optional
 * fields before any record is changed. The capture for a window that already has a record keeps
 * what was read before a failure and leaves out a size or position that is not the resting one.
 * The first capture takes each masked property as it stands and yields a record only when all its
 * queries succeed. Merging writes just the filled fields, so the rest of a record survives.
 */
#include "placement/window_capture.h"

namespace tallygrove::placement {

using shell::ShellWindow;

void CapturedFields::apply_to(PlacementRecord& record) const
{
    if (maximized)
        record.maximized = *maximized;
    if (fullscreen)
        record.fullscreen = *fullscreen;
    if (decorated)
        record.decorated = *decorated;
    if (visible)
        record.visible = *visible;
    // Empty for a maximized or minimized window, so the record keeps the last resting size it had.
    if (size) {
        record.width = size->width;
        record.height = size->height;
    }
    if (position) {
        record.x = position->x;
        record.y = position->y;
    }
}

namespace {

// Runs one query; on failure notes it in `capture` and reports false.
template<typename T, typename Query>
bool ask(Capture& capture, Query query, std::optional<T>& into)
{
    auto answer = query();
    if (!answer) {
        capture.failure = answer.error();
        return false;
    }
    into = answer.value();
    return true;
}

}

Capture capture_window(ShellWindow& window, PlacementMask mask)
{
    using Mask = PlacementMask;
    Capture capture;
    std::optional<bool> maximized;
    std::optional<bool> minimized;
    // Size and position need this answer as well, because they are read only from a resting
    // window. With a mask of size alone it is asked but not stored as a field.
    if (mask.has_any(Mask::size | Mask::position | Mask::maximized)
        && !ask(capture, [&] { return window.is_maximized(); }, maximized))
        return capture;
    if (mask.has_any(Mask::size | Mask::position) && !ask(capture, [&] { return window.is_minimized(); }, minimized))
        return capture;
    if (mask.has_any(Mask::maximized))
        capture.fields.maximized = maximized.value_or(false);
    auto& fields = capture.fields;
    if (mask.has_any(Mask::fullscreen) && !ask(capture, [&] { return window.is_fullscreen(); }, fields.fullscreen))
        return capture;
    if (mask.has_any(Mask::decorated) && !ask(capture, [&] { return window.has_decorations(); }, fields.decorated))
        return capture;
    if (mask.has_any(Mask::visible) && !ask(capture, [&] { return window.is_visible(); }, fields.visible))
        return capture;
    bool resting = !maximized.value_or(false) && !minimized.value_or(false);
    if (resting && mask.has_any(Mask::size)) {
        std::optional<shell::PhysicalSize> size;
        if (!ask(capture, [&] { return window.inner_size(); }, size))
            return capture;
        // A size such as 0 by 600 is dropped whole, and the record keeps both its old sides.
        if (size->width != 0 && size->height != 0)
            fields.size = size;
    }
    if (resting && mask.has_any(Mask::position)
        && !ask(capture, [&] { return window.outer_position(); }, fields.position))
        return capture;
    return capture;
}

Result<PlacementRecord> first_capture(ShellWindow& window, PlacementMask mask)
{
    using Mask = PlacementMask;
    Capture capture;
    auto& fields = capture.fields;
    // The order of the queries is the order of the mask's bits.
    bool complete = (!mask.has_any(Mask::size) || ask(capture, [&] { return window.inner_size(); }, fields.size))
        && (!mask.has_any(Mask::position)
            || ask(capture, [&] { return window.outer_position(); }, fields.position))
        && (!mask.has_any(Mask::maximized)
            || ask(capture, [&] { return window.is_maximized(); }, fields.maximized))
        && (!mask.has_any(Mask::visible) || ask(capture, [&] { return window.is_visible(); }, fields.visible))
        && (!mask.has_any(Mask::decorated)
            || ask(capture, [&] { return window.has_decorations(); }, fields.decorated))
        && (!mask.has_any(Mask::fullscreen)
            || ask(capture, [&] { return window.is_fullscreen(); }, fields.fullscreen));
    // The chain stops at the first query that fails, and ask fills the failure whenever it returns
    // false, so there is an error to return here.
    if (!complete)
        return *capture.failure;
    // Properties outside the mask keep their defaults, for example visible and decorated as true.
    PlacementRecord record;
    fields.apply_to(record);
    return record;
}

}
