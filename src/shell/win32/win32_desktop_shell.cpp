#include "shell/win32/win32_desktop_shell.h"

#include "base/exception_boundary.h"
#include "platform/fatal_exit.h"
#include "shell/page_bridge_setup.h"
#include "shell/shell_builder.h"
#include "shell/win32/win32_coordinates.h"
#include "shell/win32/win32_dpi.h"
#include "shell/win32/win32_monitors.h"


namespace tallygrove::shell {

DesktopShell::DesktopShell(ExtensionList extensions, AppConfiguration configuration,
    std::shared_ptr<LoopDispatcher> dispatcher)
    : m_configuration(std::move(configuration))
    , m_dispatcher(std::move(dispatcher))
    , m_grant(m_configuration.permissions)
    , m_context { m_configuration, *this, m_page_events, m_page_operations }
    , m_extensions(std::move(extensions))
{
}

Result<std::unique_ptr<DesktopShell>> DesktopShell::create(ExtensionList extensions, AppConfiguration configuration)
{
    auto dispatcher = LoopDispatcher::create();
    if (!dispatcher)
        return dispatcher.error();
    return std::unique_ptr<DesktopShell>(
        new DesktopShell(std::move(extensions), std::move(configuration), std::move(dispatcher).value()));
}

DesktopShell::~DesktopShell()
{
    // Normally run() has done all of this already; these are no-ops then.
    m_dispatcher->close();
    m_page_operations.shut_down();
    destroy_extensions(m_extensions);
    close_windows();
    m_engine.reset();
}

Result<void> DesktopShell::initialize_extensions()
{
    if (auto bridge = set_up_bridge(); !bridge)
        return bridge;
    return shell::initialize_extensions(m_extensions, m_context);
}

Result<void> DesktopShell::set_up_bridge()
{
    // This build has no view for pages to call from, but the bridge and the
    // operations it hands requests to are the same objects on every platform.
    auto bridge
        = set_up_page_bridge(m_configuration, m_grant, m_page_operations, loop_access_of(m_dispatcher), *this);
    if (!bridge)
        return bridge.error();
    m_bridge = std::move(bridge).value();
    return {};
}

int DesktopShell::run()
{
    // The windows are made from inside the loop, as soon as it runs; a quit
    // message already waiting ends the loop before any window is made.
    m_dispatcher->post_task([this] {
        if (auto failure = run_guarded([&] { create_windows(); }))
            fail_setup(*failure);
    });
    int exit_code = 0;
    MSG message {};
    for (;;) {
        BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // A posted quit message ends the loop with its code.
            exit_code = static_cast<int>(message.wParam);
            break;
        }
        if (got == -1) {
            exit_code = fatal_exit_code;
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    end_before_windows();
    close_windows();
    m_engine.reset();
    return exit_code;
}

void DesktopShell::request_exit(int code)
{
    PostQuitMessage(code);
}

void DesktopShell::end_before_windows()
{
    if (m_ended)
        return;
    m_ended = true;
    // Other threads get an error at once from now on; calls made on this
    // thread still reach the windows that are open.
    m_dispatcher->close();
    notify_extensions(m_extensions, "the exit hook", [](Extension& extension) { extension.on_exit(); });
    // Page operations may still run during the exit hook; their window calls
    // fail at once by now. They end before the extensions that own them.
    m_page_operations.shut_down();
    destroy_extensions(m_extensions);
}

void DesktopShell::on_session_ending()
{
    // Windows ends the process as soon as WM_ENDSESSION returns, so what the
    // exit saves is saved now; the windows are left for the system to take.
    end_before_windows();
    end_process(0);
}

void DesktopShell::close_windows()
{
    auto closing = m_windows.take_all();
    // Windows are destroyed on this thread only; a thread that still holds
    // one of them finds it closed.
    for (auto& window : closing)
        window->close();
}

void DesktopShell::create_windows()
{
    for (auto const& definition : m_configuration.windows) {
        if (!definition.create)
            continue;
        if (auto created = create_window(definition); !created)
            fail_setup(created.error().message);
    }
}

ViewEngine& DesktopShell::engine()
{
    if (!m_engine) {
        m_engine = make_view_engine({ m_configuration, *m_bridge, m_bridge->key().text() });
        // The engine tells the user itself when its runtime is missing,
        // before any window exists; start-up then fails.
        if (auto problem = m_engine->check_runtime())
            fail_setup(problem->message);
    }
    return *m_engine;
}

Result<void> DesktopShell::create_window(WindowDefinition const& definition)
{
    auto window = DesktopWindow::create(definition,
        WindowEnvironment { m_configuration.default_window_icon, engine(), m_dispatcher, *this });
    if (!window)
        return window.error();
    m_windows.add(window.value());
    auto& created = *window.value();
    notify_extensions(m_extensions, "the window-prepared hook",
        [&](Extension& extension) { extension.on_window_prepared(created); });
    created.present_as_defined(definition);
    // Win32 applies a show, a move and a size at once, so the window stands
    // as it was told when ShowWindow returns.
    notify_extensions(m_extensions, "the window-created hook",
        [&](Extension& extension) { extension.on_window_created(created); });
    return {};
}

void DesktopShell::fail_setup(std::string const& description)
{
    // A window that cannot be created leaves the loop and the run at once.
    exit_with_line("Failed to setup app: " + description);
}

void DesktopShell::on_window_event(DesktopWindow& window, WindowEvent const& event)
{
    notify_extensions(m_extensions, "the window-event hook",
        [&](Extension& extension) { extension.on_window_event(window, event); });
}

void DesktopShell::on_window_destroyed(DesktopWindow& window)
{
    auto [closed, none_left] = m_windows.remove(window);
    // The window is still inside its own WM_DESTROY: let it go a turn later.
    if (closed)
        m_dispatcher->post_task([closed = std::move(closed)] { });
    // Closing the last window is an exit request that nothing vetoes.
    if (none_left)
        request_exit(0);
}

Result<std::vector<MonitorBounds>> DesktopShell::monitors()
{
    return m_dispatcher->call<std::vector<MonitorBounds>>([] { return win32_monitors(); });
}

std::vector<std::shared_ptr<ShellWindow>> DesktopShell::open_windows()
{
    return m_windows.as_shell_windows();
}

std::shared_ptr<ShellWindow> DesktopShell::window_by_label(std::string_view label)
{
    return m_windows.by_label(label);
}

CoordinateLimits DesktopShell::coordinate_limits() const
{
    return win32_coordinate_limits();
}

Result<void> run_shell_backend(ExtensionList extensions, AppConfiguration configuration)
{
    // Before any window: every figure Windows gives and takes is then a
    // physical pixel, as the placement memory stores them.
    use_per_monitor_dpi_awareness();
    auto shell = DesktopShell::create(std::move(extensions), std::move(configuration));
    if (!shell)
        return shell.error();
    if (auto initialized = shell.value()->initialize_extensions(); !initialized)
        return initialized.error();
    int exit_code = shell.value()->run();
    shell.value().reset();
    end_process(exit_code);
}

}
