#include "shell/win32/win32_desktop_window.h"

#include "base/exception_boundary.h"
#include "platform/fatal_exit.h"
#include "shell/view_settings.h"
#include "shell/win32/win32_dpi.h"
#include "platform/windows_error.h"
#include "platform/windows_text.h"
#include "shell/win32/win32_window_class.h"
#include "shell/win32/win32_window_icon.h"

namespace tallygrove::shell {
namespace {

constexpr wchar_t window_class_name[] = L"TallygroveWindow";

DWORD extended_style_of(WindowDefinition const& d)
{
    DWORD style = WS_EX_APPWINDOW;
    if (d.always_on_top)
        style |= WS_EX_TOPMOST;
    if (d.skip_taskbar)
        style = (style & ~static_cast<DWORD>(WS_EX_APPWINDOW)) | WS_EX_TOOLWINDOW;
    if (!d.focusable)
        style |= WS_EX_NOACTIVATE;
    return style;
}

// The outer size that gives the definition's client area at `dpi`.
SIZE defined_outer_size(WindowDefinition const& d, DWORD style, DWORD extended_style, UINT dpi)
{
    RECT outer = outer_rect_for({ 0, 0, physical_pixels(d.width, dpi), physical_pixels(d.height, dpi) }, style,
        extended_style, dpi);
    return { outer.right - outer.left, outer.bottom - outer.top };
}

// Where the window first appears: where the definition says, centred on the
// main monitor's work area, or where Windows places new windows.
POINT initial_position(WindowDefinition const& d, SIZE outer, UINT dpi)
{
    if (d.x && d.y)
        return { physical_pixels(*d.x, dpi), physical_pixels(*d.y, dpi) };
    if (d.center) {
        RECT work {};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        return { work.left + (work.right - work.left - outer.cx) / 2, work.top + (work.bottom - work.top - outer.cy) / 2 };
    }
    return { CW_USEDEFAULT, CW_USEDEFAULT };
}

}

DesktopWindow::DesktopWindow(WindowDefinition const& d, std::shared_ptr<LoopDispatcher> dispatcher,
    WindowObserver& observer)
    : m_label(d.label)
    , m_dispatcher(std::move(dispatcher))
    , m_observer(observer)
    , m_resizable(d.resizable)
    , m_maximizable(d.maximizable)
    , m_minimizable(d.minimizable)
    , m_min_width(d.min_width)
    , m_min_height(d.min_height)
    , m_max_width(d.max_width)
    , m_max_height(d.max_height)
    , m_decorated(d.decorations)
{
}

DesktopWindow::~DesktopWindow()
{
    // The shell closes every window on the loop thread before it ends, and a
    // window closed by the user is gone already; this may run on any thread,
    // which must not destroy a window of the loop thread. A window still open
    // here is a fault of the shell, and leaking it is the safe way out.
    if (m_window != nullptr) {
        run_guarded([&] { report_failure("window \"" + m_label + "\" was not closed on the event loop", "it is leaked"); });
        (void)m_view.release();
    }
}

DWORD DesktopWindow::frame_style(Decorations decorations) const
{
    if (decorations == Decorations::Off)
        return WS_POPUP | WS_CLIPCHILDREN;
    DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    if (!m_resizable)
        style &= ~static_cast<DWORD>(WS_THICKFRAME | WS_MAXIMIZEBOX);
    if (!m_maximizable)
        style &= ~static_cast<DWORD>(WS_MAXIMIZEBOX);
    if (!m_minimizable)
        style &= ~static_cast<DWORD>(WS_MINIMIZEBOX);
    return style;
}

Result<std::shared_ptr<DesktopWindow>> DesktopWindow::create(WindowDefinition const& d, WindowEnvironment environment)
{
    if (auto registered = register_window_class(window_class_name, &DesktopWindow::window_procedure,
            ClassLook::Plain, CS_HREDRAW | CS_VREDRAW);
        !registered)
        return registered.error();
    // WebView2 keeps no profile off the disk yet: an incognito window keeps
    // the persistent profile, as it always has on Windows.
    WindowDefinition persistent = d;
    persistent.incognito = false;
    auto settings = prepare_view_settings(persistent, environment.identity, environment.frontend_address);
    if (!settings)
        return settings.error();
    std::shared_ptr<DesktopWindow> window(new DesktopWindow(d, environment.dispatcher, environment.observer));

    auto icon = make_window_icon(environment.default_icon);
    if (!icon)
        return icon.error();
    window->m_icon = std::move(icon).value();

    DWORD style = window->frame_style(d.decorations ? Decorations::On : Decorations::Off);
    DWORD extended_style = extended_style_of(d);
    // A first guess at the system's DPI; the size is made exact below, once
    // the window knows which monitor it is on.
    UINT dpi = dpi_of(nullptr);
    SIZE outer_size = defined_outer_size(d, style, extended_style, dpi);
    POINT where = initial_position(d, outer_size, dpi);
    auto title = wide_from_utf8(d.title);
    HWND handle = CreateWindowExW(extended_style, window_class_name, title.c_str(), style, where.x, where.y,
        outer_size.cx, outer_size.cy, nullptr, nullptr, GetModuleHandleW(nullptr), window.get());
    if (handle == nullptr)
        return last_windows_error("CreateWindowExW for window \"" + d.label + "\"");

    if (UINT window_dpi = dpi_of(handle); window_dpi != dpi) {
        SIZE exact = defined_outer_size(d, style, extended_style, window_dpi);
        SetWindowPos(handle, nullptr, 0, 0, exact.cx, exact.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (!d.closable)
        EnableMenuItem(GetSystemMenu(handle, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    apply_window_icon(handle, window->m_icon.get());

    // One view fills each window, and it bears the window's label.
    auto view = environment.engine.create_view(settings.value(), ViewIdentity { d.label, d.label },
        NativeWindow { handle });
    if (!view) {
        window->close();
        return view.error();
    }
    window->m_view = std::move(view).value();
    RECT client {};
    GetClientRect(handle, &client);
    window->m_view->place(view_area_of(client));
    return window;
}

void DesktopWindow::present_as_defined(WindowDefinition const& d)
{
    if (m_window == nullptr)
        return;
    if (d.fullscreen)
        (void)set_fullscreen(Fullscreen::On);
    if (!d.visible)
        return;
    int command = d.maximized ? SW_SHOWMAXIMIZED : (d.focus && d.focusable ? SW_SHOW : SW_SHOWNOACTIVATE);
    ShowWindow(m_window, command);
    if (d.focus && d.focusable)
        SetForegroundWindow(m_window);
    UpdateWindow(m_window);
}

void DesktopWindow::close()
{
    if (m_window == nullptr)
        return;
    HWND closing = m_window;
    // The shell is ending: nobody is left to notify.
    SetWindowLongPtrW(closing, GWLP_USERDATA, 0);
    m_view.reset();
    m_window = nullptr;
    DestroyWindow(closing);
}

LRESULT CALLBACK DesktopWindow::window_procedure(HWND handle, UINT message, WPARAM w, LPARAM l)
{
    if (message == WM_NCCREATE) {
        auto* self = static_cast<DesktopWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        self->m_window = handle;
        SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<DesktopWindow*>(GetWindowLongPtrW(handle, GWLP_USERDATA));
    if (self == nullptr)
        return DefWindowProcW(handle, message, w, l);
    // A window procedure is a C boundary: nothing may unwind out of it.
    LRESULT result = 0;
    if (auto failure = run_guarded([&] { result = self->handle_message(message, w, l); })) {
        run_guarded([&] { report_failure("handling a window message failed", *failure); });
        return DefWindowProcW(handle, message, w, l);
    }
    return result;
}

LRESULT DesktopWindow::handle_message(UINT message, WPARAM w, LPARAM l)
{
    HWND handle = m_window;
    switch (message) {
    case WM_GETMINMAXINFO:
        limit_size(*reinterpret_cast<MINMAXINFO*>(l));
        return 0;
    case WM_MOVE:
        if (m_view)
            m_view->window_moved();
        report_geometry_changes();
        return 0;
    case WM_SIZE:
        if (m_view) {
            m_view->window_showing(w == SIZE_MINIMIZED ? WindowShowing::Minimized : WindowShowing::Shown);
            // A minimised window's client area is empty; the view keeps its size.
            if (w != SIZE_MINIMIZED) {
                RECT client {};
                GetClientRect(handle, &client);
                m_view->place(view_area_of(client));
            }
        }
        report_geometry_changes();
        return 0;
    case WM_DPICHANGED: {
        // Windows suggests the rectangle that keeps the window's logical size.
        auto const* suggested = reinterpret_cast<RECT const*>(l);
        SetWindowPos(handle, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
            suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_CLOSE:
        m_observer.on_window_event(*this, CloseRequested {});
        // Nothing vetoes a close.
        DestroyWindow(handle);
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        if (w != FALSE)
            m_observer.on_session_ending();
        return 0;
    case WM_DESTROY:
        on_destroyed();
        return 0;
    default:
        return DefWindowProcW(handle, message, w, l);
    }
}

void DesktopWindow::on_destroyed()
{
    // Children are destroyed after their parent hears WM_DESTROY; the view
    // goes first, while its window still exists.
    m_view.reset();
    SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
    m_window = nullptr;
    m_observer.on_window_destroyed(*this);
}

void DesktopWindow::limit_size(MINMAXINFO& limits) const
{
    UINT dpi = dpi_of(m_window);
    // Each bound applies by itself; an absent one leaves that side free.
    auto bound = [&](std::optional<double> width, std::optional<double> height, POINT& limit) {
        if (!width && !height)
            return;
        SIZE outer = outer_size_for(m_window,
            { width ? physical_pixels(*width, dpi) : 1, height ? physical_pixels(*height, dpi) : 1 });
        if (width)
            limit.x = outer.cx;
        if (height)
            limit.y = outer.cy;
    };
    bound(m_min_width, m_min_height, limits.ptMinTrackSize);
    bound(m_max_width, m_max_height, limits.ptMaxTrackSize);
}

void DesktopWindow::report_geometry_changes()
{
    if (m_window == nullptr)
        return;
    RECT outer {};
    RECT client {};
    if (!GetWindowRect(m_window, &outer) || !GetClientRect(m_window, &client))
        return;
    PhysicalPosition position { outer.left, outer.top };
    PhysicalSize size { static_cast<std::uint32_t>(client.right), static_cast<std::uint32_t>(client.bottom) };
    if (position != m_last_position) {
        m_last_position = position;
        m_observer.on_window_event(*this, Moved { position });
    }
    if (size != m_last_size) {
        m_last_size = size;
        m_observer.on_window_event(*this, Resized { size });
    }
}

}
