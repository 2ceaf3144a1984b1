#pragma once

// The page operations of the namespace "window-state": save_window_state,
// restore_state and filename. The page bridge decides whether a page may
// call them; their own checks run first thing in each handler: the presence
// and type of every argument, then the flags' value, then the window lookup.

#include "base/result.h"
#include "placement/placement_memory.h"
#include "shell/page_operations.h"
#include "shell/window_services.h"

namespace tallygrove::placement {

inline constexpr char const* operations_namespace = "window-state";

[[nodiscard]] Result<void> register_window_state_operations(shell::PageOperationRegistry& registry,
    PlacementMemory& memory, shell::WindowServices& services);

}
