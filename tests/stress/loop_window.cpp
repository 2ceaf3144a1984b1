/*
 * Answers window queries and changes from one plain state struct per window, which is touched on
 * the loop thread alone. Queries go through read() and setters through change(); both hand a
 * lambda to SimulatedLoop::call(), which blocks until it has run, or runs it at once when already
 * on the loop thread. Windows and services hold a reference to the caller's loop pointer, so they
 * can be built while it is still null, but it must be set before the first call that goes through
 * it.
 */
#include "loop_window.h"

namespace tallygrove::stress {

using shell::PhysicalPosition;
using shell::PhysicalSize;

LoopWindow::LoopWindow(std::string label, SimulatedLoop*& loop)
    : m_label(std::move(label))
    , m_loop(loop)
{
}

// The member pointer lets one body serve all the queries. The field is copied out on the loop
// thread, so the caller never holds a reference into m_state.
template<typename T>
Result<T> LoopWindow::read(T LoopWindowState::*field)
{
    return m_loop->call<T>([this, field]() -> Result<T> { return m_state.*field; });
}

Result<void> LoopWindow::change(std::function<void(LoopWindowState&)> edit)
{
    // Capturing edit by reference works only because call() does not return before the task has
    // run; with a bare post() the reference could dangle.
    return m_loop->call<bool>([this, &edit]() -> Result<bool> {
                     edit(m_state);
                     return true;
                 })
               .ok()
        ? Result<void>()
        : Result<void>(make_error("the loop is gone"));
}

Result<PhysicalSize> LoopWindow::inner_size() { return read(&LoopWindowState::size); }
Result<PhysicalPosition> LoopWindow::outer_position() { return read(&LoopWindowState::position); }
Result<bool> LoopWindow::is_maximized() { return read(&LoopWindowState::maximized); }
Result<bool> LoopWindow::is_minimized() { return read(&LoopWindowState::minimized); }
Result<bool> LoopWindow::is_visible() { return read(&LoopWindowState::visible); }
Result<bool> LoopWindow::has_decorations() { return read(&LoopWindowState::decorated); }
Result<bool> LoopWindow::is_fullscreen() { return read(&LoopWindowState::fullscreen); }

Result<void> LoopWindow::set_decorations(shell::Decorations on)
{
    return change([on](auto& state) { state.decorated = on == shell::Decorations::On; });
}
Result<void> LoopWindow::set_outer_position(PhysicalPosition position)
{
    return change([position](auto& state) { state.position = position; });
}
Result<void> LoopWindow::set_inner_size(PhysicalSize size)
{
    return change([size](auto& state) { state.size = size; });
}
Result<void> LoopWindow::maximize()
{
    return change([](auto& state) { state.maximized = true; });
}
Result<void> LoopWindow::set_fullscreen(shell::Fullscreen on)
{
    return change([on](auto& state) { state.fullscreen = on == shell::Fullscreen::On; });
}
Result<void> LoopWindow::show()
{
    return change([](auto& state) { state.visible = true; });
}
Result<void> LoopWindow::focus()
{
    // No focus state is kept, but the empty edit still makes the caller wait for the loop, as the
    // other setters do.
    return change([](auto&) { });
}

LoopServices::LoopServices(SimulatedLoop*& loop)
    : m_loop(loop)
{
}

Result<std::vector<shell::MonitorBounds>> LoopServices::monitors()
{
    return m_loop->call<std::vector<shell::MonitorBounds>>(
        []() -> Result<std::vector<shell::MonitorBounds>> { return std::vector<shell::MonitorBounds> { { 0, 0, 3840, 2160 } }; });
}

std::vector<std::shared_ptr<shell::ShellWindow>> LoopServices::open_windows()
{
    return { m_windows.begin(), m_windows.end() };
}

std::shared_ptr<shell::ShellWindow> LoopServices::window_by_label(std::string_view label)
{
    // Runs on the caller's thread without the loop. If two windows share a label, the one added
    // first is found.
    for (auto const& window : m_windows) {
        if (window->label() == label)
            return window;
    }
    return nullptr;
}

std::shared_ptr<LoopWindow> LoopServices::add(std::string label)
{
    auto window = std::make_shared<LoopWindow>(std::move(label), m_loop);
    m_windows.push_back(window);
    return window;
}

}
