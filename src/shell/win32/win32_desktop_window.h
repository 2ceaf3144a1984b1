#pragma once

#include "config/app_identity.h"
#include "config/default_window_icon.h"
#include "config/window_definition.h"
#include "shell/shell_backend.h"
#include "shell/shell_window.h"
#include "shell/win32/win32_engine.h"
#include "shell/win32/win32_handles.h"
#include "shell/win32/win32_loop_dispatcher.h"
#include "shell/window_event.h"

#include <functional>
#include <memory>
#include <optional>
#include <windows.h>

namespace tallygrove::shell {

struct WindowEnvironment {
    AppIdentity const& identity;
    Url const& frontend_address;
    DefaultWindowIcon const& default_icon;
    Engine& engine;
    std::shared_ptr<LoopDispatcher> dispatcher;
    WindowObserver& observer;
};

// A toplevel with one view filling its client area. The Win32 window is made,
// touched and destroyed on the loop thread only; the ShellWindow calls get
// there through the dispatcher. Other threads may hold a window for as long
// as they like: once it is closed, or the shell has ended, its calls fail at
// once, and dropping the last reference touches no window.
class DesktopWindow final : public BackendWindow, public std::enable_shared_from_this<DesktopWindow> {
public:
    // Creates and configures the window, not shown yet, so that extensions
    // may place it before it appears. Loop thread only.
    [[nodiscard]] static Result<std::shared_ptr<DesktopWindow>> create(WindowDefinition const& definition,
        WindowEnvironment environment);
    ~DesktopWindow() override;

    // Shows the window as its definition says (maximized, fullscreen, with
    // the focus or without). Loop thread only.
    void present_as_defined(WindowDefinition const& definition) override;

    // Win32 applies a show, a move and a size at once, so the window stands
    // as it was told when ShowWindow returns: nothing waits to settle.
    void when_settled(std::function<void()> then) override { then(); }
    void settle_before_going() override { }

    // Destroys the window and its view without telling the shell. Loop
    // thread only; the shell does this to the windows still open as it ends.
    void close() override;

    std::string const& label() const override { return m_label; }

    Result<PhysicalSize> inner_size() override;
    Result<PhysicalPosition> outer_position() override;
    Result<bool> is_maximized() override;
    Result<bool> is_minimized() override;
    Result<bool> is_visible() override;
    Result<bool> has_decorations() override;
    Result<bool> is_fullscreen() override;

    Result<void> set_decorations(Decorations) override;
    Result<void> set_outer_position(PhysicalPosition) override;
    Result<void> set_inner_size(PhysicalSize) override;
    Result<void> maximize() override;
    Result<void> set_fullscreen(Fullscreen) override;
    Result<void> show() override;
    Result<void> focus() override;

    Result<void> set_title(std::string const& title) override;
    Result<void> start_dragging() override;
    Result<void> toggle_maximize() override;

private:
    DesktopWindow(WindowDefinition const& definition, std::shared_ptr<LoopDispatcher> dispatcher,
        WindowObserver& observer);

    template<typename T>
    Result<T> on_loop(std::function<Result<T>(HWND)> task);

    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM, LPARAM);
    LRESULT handle_message(UINT message, WPARAM, LPARAM);
    void limit_size(MINMAXINFO& limits) const;
    void report_geometry_changes();
    void on_destroyed();
    DWORD frame_style(Decorations decorations) const;
    void restyle(DWORD style, DWORD extended_style, RECT const& outer);

    std::string m_label;
    std::shared_ptr<LoopDispatcher> m_dispatcher;
    WindowObserver& m_observer;
    HWND m_window { nullptr };
    std::unique_ptr<EngineView> m_view;
    // Lives as long as the window that shows it.
    UniqueIcon m_icon;

    // From the definition: what the frame offers and the size limits, kept
    // for restyling and for WM_GETMINMAXINFO.
    bool m_resizable { true };
    bool m_maximizable { true };
    bool m_minimizable { true };
    std::optional<double> m_min_width, m_min_height, m_max_width, m_max_height;

    bool m_decorated { true };
    // Win32 has no fullscreen state of its own: the window gives up its frame
    // and covers its monitor, and gets its place back afterwards.
    bool m_fullscreen { false };
    WINDOWPLACEMENT m_before_fullscreen {};

    std::optional<PhysicalPosition> m_last_position;
    std::optional<PhysicalSize> m_last_size;
};

template<typename T>
Result<T> DesktopWindow::on_loop(std::function<Result<T>(HWND)> task)
{
    auto self = shared_from_this();
    return m_dispatcher->call<T>([self, task = std::move(task)]() -> Result<T> {
        if (self->m_window == nullptr)
            return make_error("window \"" + self->m_label + "\" is closed");
        return task(self->m_window);
    });
}

}
