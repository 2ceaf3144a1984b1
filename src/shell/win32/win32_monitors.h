#pragma once

#include "base/result.h"
#include "shell/geometry.h"

#include <vector>

namespace tallygrove::shell {

// Every monitor of the desktop with its full bounds (not its work area), in
// physical pixels: the process is per-monitor DPI aware, so Windows hands out
// device pixels. Loop thread or any other; it touches no window.
[[nodiscard]] Result<std::vector<MonitorBounds>> win32_monitors();

}
