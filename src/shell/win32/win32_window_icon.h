#pragma once

// The default window icon as a Win32 icon: the red, green, blue, alpha
// pixels reordered to blue, green, red, alpha in a 32-bit bitmap with alpha,
// given to a window as both its small and its big icon.

#include "base/result.h"
#include "config/default_window_icon.h"
#include "shell/win32/win32_handles.h"

#include <cstdint>
#include <vector>
#include <windows.h>

namespace tallygrove::shell {

// The pixels in the order a 32-bit top-down Windows bitmap keeps them.
std::vector<std::uint8_t> bgra_pixels(DefaultWindowIcon const& icon);

[[nodiscard]] Result<UniqueIcon> make_window_icon(DefaultWindowIcon const& icon);

// Sends WM_SETICON with ICON_SMALL and ICON_BIG. The window does not own the
// icon: the caller keeps it alive for as long as the window exists.
void apply_window_icon(HWND window, HICON icon);

}
