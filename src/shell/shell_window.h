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

    // What the page's window module asks for. Windows that have no such
    // thing (a test's stand-in) refuse.
    [[nodiscard]] virtual Result<void> set_title(std::string const& title);
    // Lets the user move the window with the pointer whose button is down
    // now, as a press on the title bar would.
    [[nodiscard]] virtual Result<void> start_dragging();
    // Maximizes the window, or gives it back its size when it is maximized.
    [[nodiscard]] virtual Result<void> toggle_maximize();
};

inline Result<void> ShellWindow::set_title(std::string const&)
{
    return make_error("this window has no title to set");
}

inline Result<void> ShellWindow::start_dragging()
{
    return make_error("this window cannot be moved from its page");
}

inline Result<void> ShellWindow::toggle_maximize()
{
    return make_error("this window cannot be maximized from its page");
}

}
