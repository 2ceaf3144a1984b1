#pragma once

#include "base/result.h"
#include "shell/geometry.h"
#include "shell/shell_window.h"

#include <memory>
#include <string_view>
#include <vector>

namespace tallygrove::shell {

// What the shell offers about its windows and the screen. Safe from any
// thread, like the window calls themselves.
class WindowServices {
public:
    virtual ~WindowServices() = default;

    [[nodiscard]] virtual Result<std::vector<MonitorBounds>> monitors() = 0;
    virtual std::vector<std::shared_ptr<ShellWindow>> open_windows() = 0;
    virtual std::shared_ptr<ShellWindow> window_by_label(std::string_view label) = 0;

    // What window positions and sizes can be asked for; callers check
    // before they command, so that nothing is cut short on the way.
    virtual CoordinateLimits coordinate_limits() const { return {}; }
};

}
