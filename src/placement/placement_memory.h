#pragma once

// The window placement memory: one table for the process, loaded once at
// start, kept current from window events and written whole at exit. This is
// the platform-neutral core; it reaches windows only through the shell's
// window services.

#include "base/result.h"
#include "platform/atomic_file.h"
#include "placement/placement_cache.h"
#include "placement/window_restore.h"
#include "shell/window_event.h"
#include "shell/window_services.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace tallygrove::placement {

inline constexpr char const* unknown_path_error = "unknown path";

struct PlacementSettings {
    std::string file_name { ".window-state.json" };
    // The folder inside the roaming folder that holds the file.
    std::string identifier;
    // The per-user roaming folder; empty when it cannot be determined.
    std::function<std::optional<std::filesystem::path>()> roaming_folder;
    // For the restore at creation, tracking and the save at exit.
    PlacementMask mask { PlacementMask::all() };
};

class PlacementMemory {
public:
    PlacementMemory(PlacementSettings settings, shell::WindowServices& services);

    PlacementSettings const& settings() const { return m_settings; }
    PlacementCache& cache() { return m_cache; }
    RestoreGuard& restore_guard() { return m_restore_guard; }

    // The file's full path; empty when the roaming folder is unknown.
    std::optional<std::filesystem::path> file_path() const;

    // Fills the table from the file, or leaves it empty when anything is
    // missing or unusable (see placement_file_input.h). Creates nothing,
    // reports nothing and throws nothing.
    void load() noexcept;

    // Places a window that is not shown yet as its usable record says, with
    // the configured mask; stores nothing. Loop thread: skips while another
    // restore holds the guard.
    std::optional<RestoreOutcome> on_window_prepared(shell::ShellWindow& window);

    // Restore with the configured mask, make sure a record exists, then
    // start tracking the window. Loop thread: the restore is skipped while
    // another one holds the guard, the rest still happens.
    RestoreOutcome on_window_created(shell::ShellWindow& window);

    // Close requests, moves and resizes of tracked windows. Loop thread.
    void on_window_event(shell::ShellWindow& window, shell::WindowEvent const& event);

    // The restore procedure on its own, as the page asks for it: no record
    // is ensured and tracking is not started. Waits for the guard, so never
    // on the loop thread.
    RestoreOutcome restore(shell::ShellWindow& window, PlacementMask mask);

    // Recaptures open windows as `mask` says, then writes the whole table.
    [[nodiscard]] Result<void> save(PlacementMask mask, FlushToDisk flush = FlushToDisk::Yes);

private:
    void capture_on_close(shell::ShellWindow& window);
    void track_move(shell::ShellWindow& window, shell::PhysicalPosition position);
    void track_resize(shell::ShellWindow& window, shell::PhysicalSize size);
    bool is_tracked(shell::ShellWindow const& window) const;

    PlacementSettings m_settings;
    shell::WindowServices& m_services;
    PlacementCache m_cache;
    RestoreGuard m_restore_guard;
    // Labels whose windows are tracked; touched on the loop thread only.
    std::set<std::string, std::less<>> m_tracked_labels;
};

}
