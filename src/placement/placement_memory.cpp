/*
 * Keeps one table of window placements in step with the windows and the state file. Loading fills
 * the table at start; creation of a window restores it, ensures it has a record and adds its label
 * to the tracked set, and from then on events update that record. A save captures the open windows
 * again and writes the whole table. Restores share a guard with move and resize tracking, so
 * events that arrive while a restore holds it do not change the record. Windows are queried
 * outside the cache lock and the answers stored under it.
 */
#include "placement/placement_memory.h"

#include "placement/placement_file_input.h"
#include "placement/placement_file_reader.h"
#include "placement/placement_file_writer.h"
#include "placement/window_capture.h"

#include <system_error>
#include <type_traits>

namespace tallygrove::placement {

namespace fs = std::filesystem;
using shell::ShellWindow;

namespace {

// Stores what a capture read, if the label still has a record.
void store_capture(PlacementCache& cache, std::string const& label, CapturedFields const& fields)
{
    cache.with_records([&](PlacementTable& records) {
        if (auto found = records.find(label); found != records.end())
            fields.apply_to(found->second);
    });
}

}

PlacementMemory::PlacementMemory(PlacementSettings settings, shell::WindowServices& services)
    : m_settings(std::move(settings))
    , m_services(services)
{
}

std::optional<fs::path> PlacementMemory::file_path() const
{
    // Calling an empty std::function throws, so an unset callback is treated like an unknown
    // roaming folder.
    auto roaming = m_settings.roaming_folder ? m_settings.roaming_folder() : std::nullopt;
    if (!roaming)
        return std::nullopt;
    return *roaming / m_settings.identifier / m_settings.file_name;
}

void PlacementMemory::load() noexcept
{
    PlacementTable loaded;
    try {
        if (auto path = file_path()) {
            if (auto bytes = read_placement_file_bytes(*path)) {
                if (auto table = read_placement_file(*bytes))
                    loaded = std::move(table).value();
            }
        }
    } catch (...) {
        // Memory that runs out while the file is parsed is one more way the
        // file is unusable: the start goes on with no saved state.
        loaded.clear();
    }
    // Runs after a failure too, then with an empty table, so what the cache held before does not
    // outlive a load.
    m_cache.replace_all(std::move(loaded));
}

std::optional<RestoreOutcome> PlacementMemory::on_window_prepared(ShellWindow& window)
{
    return place_before_showing(window, m_settings.mask, RestoreTools { m_cache, m_restore_guard, m_services });
}

RestoreOutcome PlacementMemory::on_window_created(ShellWindow& window)
{
    // A failed restore is not reported: the window keeps what was applied.
    // One skipped because a page's restore holds the guard leaves the window
    // to that restore.
    auto outcome = restore_window(window, m_settings.mask, RestoreTools { m_cache, m_restore_guard, m_services },
        WhenGuardHeld::Skip);
    // An existing record is left alone; a default one is added when the restore was skipped or its
    // first capture failed. Event handlers update only records that exist, so without this entry
    // the window's moves and resizes would be dropped.
    m_cache.with_records([&](PlacementTable& records) { records.try_emplace(window.label()); });
    m_tracked_labels.insert(window.label());
    return outcome;
}

RestoreOutcome PlacementMemory::restore(ShellWindow& window, PlacementMask mask)
{
    return restore_window(window, mask, RestoreTools { m_cache, m_restore_guard, m_services }, WhenGuardHeld::Wait);
}

bool PlacementMemory::is_tracked(ShellWindow const& window) const
{
    return m_tracked_labels.find(window.label()) != m_tracked_labels.end();
}

void PlacementMemory::on_window_event(ShellWindow& window, shell::WindowEvent const& event)
{
    if (!is_tracked(window))
        return;
    // The last branch takes whatever is neither a close request nor a move as a resize, so a new
    // event type needs its own branch before it.
    std::visit(
        [&](auto const& happened) {
            using Event = std::decay_t<decltype(happened)>;
            if constexpr (std::is_same_v<Event, shell::CloseRequested>)
                capture_on_close(window);
            else if constexpr (std::is_same_v<Event, shell::Moved>)
                track_move(window, happened.position);
            else
                track_resize(window, happened.size);
        },
        event);
}

void PlacementMemory::capture_on_close(ShellWindow& window)
{
    // The window is asked outside the cache lock; what it answered is stored
    // under it. A failed query keeps the fields read before it.
    if (!m_cache.find(window.label()))
        return;
    auto capture = capture_window(window, m_settings.mask);
    store_capture(m_cache, window.label(), capture.fields);
}

void PlacementMemory::track_move(ShellWindow& window, shell::PhysicalPosition position)
{
    if (m_restore_guard.is_held())
        return;
    // A failed query counts as not minimized, so the move is still recorded.
    if (window.is_minimized().value_or(false))
        return;
    m_cache.with_records([&](PlacementTable& records) {
        auto found = records.find(window.label());
        if (found == records.end())
            return;
        auto& record = found->second;
        // The old position must be saved before it is overwritten. With a record at 100,80, a move
        // to 0,0 on maximizing leaves prev at 100,80, which is where a restore puts a maximized
        // window before maximizing it again.
        record.prev_x = record.x;
        record.prev_y = record.y;
        record.x = position.x;
        record.y = position.y;
    });
}

void PlacementMemory::track_resize(ShellWindow& window, shell::PhysicalSize size)
{
    if (m_restore_guard.is_held())
        return;
    if (window.is_maximized().value_or(false) || window.is_minimized().value_or(false))
        return;
    m_cache.with_records([&](PlacementTable& records) {
        auto found = records.find(window.label());
        if (found == records.end())
            return;
        found->second.width = size.width;
        found->second.height = size.height;
    });
}

Result<void> PlacementMemory::save(PlacementMask mask, FlushToDisk flush)
{
    auto path = file_path();
    if (!path)
        return make_error(unknown_path_error);
    for (auto const& window : m_services.open_windows()) {
        if (!m_cache.find(window->label()))
            continue;
        auto capture = capture_window(*window, mask);
        store_capture(m_cache, window->label(), capture.fields);
        // Ends the save before the file is touched, although the fields read so far are already in
        // the cache.
        if (capture.failure)
            return *capture.failure;
    }
    return m_cache.with_records([&](PlacementTable& records) -> Result<void> {
        std::error_code failure;
        // An existing folder is not an error, so the error code is tested and not the returned
        // bool.
        fs::create_directories(path->parent_path(), failure);
        if (failure)
            return make_error("cannot create " + path->parent_path().string() + ": " + failure.message());
        return replace_file_atomically(*path, write_placement_file(records), flush);
    });
}

}
