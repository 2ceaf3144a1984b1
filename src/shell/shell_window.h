#pragma once

#include "base/result.h"
#include "shell/geometry.h"

#include <string>

namespace tallygrove::shell {

enum class Decorations { Off, On };
enum class Fullscreen { Off, On };

// One open window, as the shell's window services expose it. Every query and
// command may be called from any thread; calls from other threads are carried
// over to the event-loop thread, and fail at once (never block) once the loop
// can no longer serve them or the window is gone.
class ShellWindow {
public:
    virtual ~ShellWindow() = default;

    virtual std::string const& label() const = 0;

    [[nodiscard]] virtual Result<PhysicalSize> inner_size() = 0;
    [[nodiscard]] virtual Result<PhysicalPosition> outer_position() = 0;
    [[nodiscard]] virtual Result<bool> is_maximized() = 0;
    [[nodiscard]] virtual Result<bool> is_minimized() = 0;
    [[nodiscard]] virtual Result<bool> is_visible() = 0;
    [[nodiscard]] virtual Result<bool> has_decorations() = 0;
    [[nodiscard]] virtual Result<bool> is_fullscreen() = 0;

    [[nodiscard]] virtual Result<void> set_decorations(Decorations) = 0;
    [[nodiscard]] virtual Result<void> set_outer_position(PhysicalPosition) = 0;
    [[nodiscard]] virtual Result<void> set_inner_size(PhysicalSize) = 0;
    [[nodiscard]] virtual Result<void> maximize() = 0;
    [[nodiscard]] virtual Result<void> set_fullscreen(Fullscreen) = 0;
    [[nodiscard]] virtual Result<void> show() = 0;
    [[nodiscard]] virtual Result<void> focus() = 0;
};

}
