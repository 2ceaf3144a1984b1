#pragma once

// The shell's window module: what a page may ask of the window that shows it
// (its title, a move with the pointer, maximizing), each refused unless the
// grant lets the page through, and the script that every frame runs so that
// a page can mark the parts of itself that act as a title bar.

#include "base/result.h"
#include "shell/page_operations.h"
#include "shell/window_services.h"

namespace tallygrove::shell {

inline constexpr char window_module_namespace[] = "window";

// The attribute a page sets on an element to make it a drag region: a left
// press there moves the window, a double click maximizes or restores it.
// An element inside a region whose own attribute is "false" is left out.
inline constexpr char drag_region_attribute[] = "data-tallygrove-drag-region";

[[nodiscard]] Result<void> register_window_module(PageOperationRegistry& operations, WindowServices& windows);

// Runs in the page's own world of every frame; it defines no global.
char const* window_module_page_script();

}
