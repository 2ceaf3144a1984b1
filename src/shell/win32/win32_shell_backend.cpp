#include "shell/win32/win32_shell_backend.h"

#include "platform/fatal_exit.h"
#include "bridge/page_bridge_setup.h"
#include "shell/shell_builder.h"
#include "shell/shell_session.h"
#include "shell/win32/win32_com_apartment.h"
#include "shell/win32/win32_coordinates.h"
#include "shell/win32/win32_dpi.h"
#include "shell/win32/win32_monitors.h"

namespace tallygrove::shell {

Win32ShellBackend::Win32ShellBackend(std::shared_ptr<LoopDispatcher> dispatcher)
    : m_dispatcher(std::move(dispatcher))
{
}

Result<std::unique_ptr<Win32ShellBackend>> Win32ShellBackend::create()
{
    auto dispatcher = LoopDispatcher::create();
    if (!dispatcher)
        return dispatcher.error();
    return std::unique_ptr<Win32ShellBackend>(new Win32ShellBackend(std::move(dispatcher).value()));
}

Win32ShellBackend::~Win32ShellBackend()
{
    m_engine.reset();
}

LoopAccess Win32ShellBackend::loop_access()
{
    return loop_access_of(m_dispatcher);
}

int Win32ShellBackend::run_loop(std::function<void()> first)
{
    // The windows are made from inside the loop, as soon as it runs; a quit
    // message already waiting ends the loop before any window is made.
    m_dispatcher->post_task(std::move(first));
    MSG message {};
    for (;;) {
        BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0)
            // A posted quit message ends the loop with its code.
            return static_cast<int>(message.wParam);
        if (got == -1)
            return fatal_exit_code;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void Win32ShellBackend::request_exit(int code)
{
    PostQuitMessage(code);
}

void Win32ShellBackend::close_dispatcher()
{
    m_dispatcher->close();
}

void Win32ShellBackend::release_later(std::shared_ptr<BackendWindow> window)
{
    m_dispatcher->post_task([window = std::move(window)] { });
}

void Win32ShellBackend::release_engine()
{
    m_engine.reset();
}

Engine& Win32ShellBackend::engine(SessionParts const& parts)
{
    if (m_engine)
        return *m_engine;
    // The engine tells the user itself when its runtime is missing, before
    // any window exists; start-up then fails.
    auto made = make_engine(m_dispatcher);
    if (!made)
        fail_setup(made.error().message);
    m_engine = std::move(made).value();
    // No engine of Windows reports a fault that leaves it showing no page,
    // so no handler is set. WebView2 loads no extension of ours.
    if (parts.bridge)
        m_engine->set_up(EngineSetup {
            .bridge_key = parts.bridge->key().text(), .extension_folder = {}, .bridge = parts.bridge });
    return *m_engine;
}

Result<std::shared_ptr<BackendWindow>> Win32ShellBackend::make_window(WindowDefinition const& definition,
    SessionParts const& parts)
{
    auto window = DesktopWindow::create(definition,
        WindowEnvironment { parts.configuration.identity, parts.configuration.build.frontend_address,
            parts.configuration.default_window_icon, engine(parts), m_dispatcher, parts.observer });
    if (!window)
        return window.error();
    return std::shared_ptr<BackendWindow>(std::move(window).value());
}

Result<std::vector<MonitorBounds>> Win32ShellBackend::monitors()
{
    return m_dispatcher->call<std::vector<MonitorBounds>>([] { return win32_monitors(); });
}

CoordinateLimits Win32ShellBackend::coordinate_limits() const
{
    return win32_coordinate_limits();
}

Result<void> run_shell_backend(ExtensionList extensions, AppConfiguration configuration)
{
    // Before any window: every figure Windows gives and takes is then a
    // physical pixel, as the placement memory stores them.
    use_per_monitor_dpi_awareness();
    // This thread runs the loop: it joins its apartment before any window or
    // view exists and leaves it after the session has ended.
    auto apartment = ComApartment::enter();
    if (!apartment)
        return apartment.error();
    auto backend = Win32ShellBackend::create();
    if (!backend)
        return backend.error();
    return run_shell_session(std::move(backend).value(), std::move(extensions), std::move(configuration));
}

}
