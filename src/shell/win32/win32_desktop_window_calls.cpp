// The ShellWindow queries and commands on Win32. Sizes and positions are
// physical pixels: the process is per-monitor DPI aware.

#include "shell/win32/win32_coordinates.h"
#include "shell/win32/win32_desktop_window.h"
#include "shell/win32/win32_dpi.h"
#include "platform/windows_error.h"
#include "platform/windows_text.h"

namespace tallygrove::shell {
namespace {

DWORD style_of(HWND window)
{
    return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
}

DWORD extended_style_of(HWND window)
{
    return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
}

Result<void> checked(BOOL done, char const* call)
{
    if (!done)
        return last_windows_error(call);
    return {};
}

// The bits of a style that say what state a window is in, not how it looks.
constexpr DWORD state_bits = WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE | WS_DISABLED;

}

Result<PhysicalSize> DesktopWindow::inner_size()
{
    return on_loop<PhysicalSize>([](HWND window) -> Result<PhysicalSize> {
        RECT client {};
        if (!GetClientRect(window, &client))
            return last_windows_error("GetClientRect");
        return PhysicalSize { static_cast<std::uint32_t>(client.right), static_cast<std::uint32_t>(client.bottom) };
    });
}

Result<PhysicalPosition> DesktopWindow::outer_position()
{
    return on_loop<PhysicalPosition>([](HWND window) -> Result<PhysicalPosition> {
        RECT outer {};
        if (!GetWindowRect(window, &outer))
            return last_windows_error("GetWindowRect");
        return PhysicalPosition { outer.left, outer.top };
    });
}

Result<bool> DesktopWindow::is_maximized()
{
    return on_loop<bool>([](HWND window) -> Result<bool> { return IsZoomed(window) != FALSE; });
}

Result<bool> DesktopWindow::is_minimized()
{
    return on_loop<bool>([](HWND window) -> Result<bool> { return IsIconic(window) != FALSE; });
}

Result<bool> DesktopWindow::is_visible()
{
    return on_loop<bool>([](HWND window) -> Result<bool> { return IsWindowVisible(window) != FALSE; });
}

Result<bool> DesktopWindow::has_decorations()
{
    auto self = this;
    return on_loop<bool>([self](HWND) -> Result<bool> { return self->m_decorated; });
}

Result<bool> DesktopWindow::is_fullscreen()
{
    auto self = this;
    return on_loop<bool>([self](HWND) -> Result<bool> { return self->m_fullscreen; });
}

void DesktopWindow::restyle(DWORD style, DWORD extended_style, RECT const& outer)
{
    SetWindowLongPtrW(m_window, GWL_STYLE, static_cast<LONG_PTR>(style));
    SetWindowLongPtrW(m_window, GWL_EXSTYLE, static_cast<LONG_PTR>(extended_style));
    SetWindowPos(m_window, nullptr, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top,
        SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

Result<void> DesktopWindow::set_decorations(Decorations decorations)
{
    auto self = this;
    return on_loop<void>([self, decorations](HWND window) -> Result<void> {
        bool wanted = decorations == Decorations::On;
        // A frame asked for again is left alone: changing the style makes the
        // window manager under Wine frame the window anew.
        if (wanted == self->m_decorated)
            return {};
        self->m_decorated = wanted;
        // A fullscreen window has no frame; it gets the new one when it leaves.
        if (self->m_fullscreen)
            return {};
        // The client area keeps its size and the frame its top-left corner.
        RECT outer {};
        RECT client {};
        GetWindowRect(window, &outer);
        GetClientRect(window, &client);
        DWORD style = (style_of(window) & state_bits) | self->frame_style(decorations);
        DWORD extended_style = extended_style_of(window);
        RECT framed = outer_rect_for(client, style, extended_style, dpi_of(window));
        OffsetRect(&framed, outer.left - framed.left, outer.top - framed.top);
        self->restyle(style, extended_style, framed);
        return {};
    });
}

Result<void> DesktopWindow::set_outer_position(PhysicalPosition position)
{
    return on_loop<void>([position](HWND window) -> Result<void> {
        if (!win32_coordinate_limits().holds(position))
            return make_error("Windows cannot place a window at " + std::to_string(position.x) + ","
                + std::to_string(position.y));
        return checked(SetWindowPos(window, nullptr, position.x, position.y, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE),
            "SetWindowPos");
    });
}

Result<void> DesktopWindow::set_inner_size(PhysicalSize size)
{
    return on_loop<void>([size](HWND window) -> Result<void> {
        if (size.width == 0 || size.height == 0 || !win32_coordinate_limits().holds(size))
            return make_error("Windows cannot size a window to " + std::to_string(size.width) + "x"
                + std::to_string(size.height));
        SIZE outer = outer_size_for(window, { static_cast<LONG>(size.width), static_cast<LONG>(size.height) });
        return checked(SetWindowPos(window, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE),
            "SetWindowPos");
    });
}

Result<void> DesktopWindow::maximize()
{
    return on_loop<void>([](HWND window) -> Result<void> {
        ShowWindow(window, SW_MAXIMIZE);
        return {};
    });
}

Result<void> DesktopWindow::set_fullscreen(Fullscreen fullscreen)
{
    auto self = this;
    return on_loop<void>([self, fullscreen](HWND window) -> Result<void> {
        bool wanted = fullscreen == Fullscreen::On;
        if (wanted == self->m_fullscreen)
            return {};
        DWORD extended_style = extended_style_of(window);
        if (wanted) {
            self->m_before_fullscreen.length = sizeof self->m_before_fullscreen;
            if (!GetWindowPlacement(window, &self->m_before_fullscreen))
                return last_windows_error("GetWindowPlacement");
            MONITORINFO monitor {};
            monitor.cbSize = sizeof monitor;
            if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor))
                return last_windows_error("GetMonitorInfoW");
            self->m_fullscreen = true;
            DWORD style = (style_of(window) & (WS_VISIBLE | WS_DISABLED)) | WS_POPUP | WS_CLIPCHILDREN;
            self->restyle(style, extended_style, monitor.rcMonitor);
            return {};
        }
        self->m_fullscreen = false;
        DWORD style = (style_of(window) & (WS_VISIBLE | WS_DISABLED))
            | self->frame_style(self->m_decorated ? Decorations::On : Decorations::Off);
        SetWindowLongPtrW(window, GWL_STYLE, static_cast<LONG_PTR>(style));
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
            SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        return checked(SetWindowPlacement(window, &self->m_before_fullscreen), "SetWindowPlacement");
    });
}

Result<void> DesktopWindow::show()
{
    return on_loop<void>([](HWND window) -> Result<void> {
        ShowWindow(window, SW_SHOW);
        return {};
    });
}

Result<void> DesktopWindow::focus()
{
    return on_loop<void>([](HWND window) -> Result<void> {
        // Windows may refuse the foreground to a program the user is not
        // working in; it then flashes the taskbar button, which is the most a
        // program may do.
        SetForegroundWindow(window);
        SetFocus(window);
        return {};
    });
}

Result<void> DesktopWindow::set_title(std::string const& title)
{
    return on_loop<void>([title](HWND window) -> Result<void> {
        return checked(SetWindowTextW(window, wide_from_utf8(title).c_str()), "SetWindowTextW");
    });
}

Result<void> DesktopWindow::start_dragging()
{
    return on_loop<void>([](HWND window) -> Result<void> {
        // What a press on the title bar does. Posted, so that the move's own
        // loop does not hold up the call that started it.
        ReleaseCapture();
        return checked(PostMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, 0), "PostMessageW");
    });
}

Result<void> DesktopWindow::toggle_maximize()
{
    return on_loop<void>([](HWND window) -> Result<void> {
        ShowWindow(window, IsZoomed(window) ? SW_RESTORE : SW_MAXIMIZE);
        return {};
    });
}

}
