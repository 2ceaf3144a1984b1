#include "shell/shell_session.h"

#include "base/exception_boundary.h"
#include "platform/fatal_exit.h"
#include "bridge/page_bridge_setup.h"

namespace tallygrove::shell {

void fail_setup(std::string const& description)
{
    // A window that cannot be created leaves the loop and the run at once.
    exit_with_line("Failed to setup app: " + description);
}

ShellSession::ShellSession(std::unique_ptr<ShellBackend> backend, ExtensionList extensions,
    AppConfiguration configuration)
    : m_backend(std::move(backend))
    , m_configuration(std::move(configuration))
    , m_grant(m_configuration.permissions)
    , m_context { m_configuration, *this, m_page_events, m_page_operations }
    , m_extensions(std::move(extensions))
{
}

ShellSession::~ShellSession()
{
    // Normally run() has done all of this already; these are no-ops then.
    m_backend->close_dispatcher();
    m_page_operations.shut_down();
    destroy_extensions(m_extensions);
    close_windows();
    m_backend->release_engine();
}

Result<void> ShellSession::initialize_extensions()
{
    if (auto bridge = set_up_bridge(); !bridge)
        return bridge;
    return shell::initialize_extensions(m_extensions, m_context);
}

Result<void> ShellSession::set_up_bridge()
{
    auto bridge = set_up_page_bridge(m_configuration, m_grant, m_page_operations, m_backend->loop_access(), *this);
    if (!bridge)
        return bridge.error();
    m_bridge = std::move(bridge).value();
    return {};
}

int ShellSession::run()
{
    int exit_code = m_backend->run_loop([this] {
        if (auto failure = run_guarded([&] { create_windows(); }))
            fail_setup(*failure);
    });
    end_before_windows();
    close_windows();
    m_backend->release_engine();
    return exit_code;
}

void ShellSession::request_exit(int code)
{
    auto loop = m_backend->loop_access();
    if (loop.on_loop_thread()) {
        m_backend->request_exit(code);
        return;
    }
    // The session outlives its loop's tasks: the dispatcher drops what is
    // still queued when it closes, before the session goes.
    loop.post([this, code] { m_backend->request_exit(code); });
}

void ShellSession::end_before_windows()
{
    if (m_ended)
        return;
    m_ended = true;
    // Other threads get an error at once from now on; calls made on this
    // thread still reach the windows that are open.
    m_backend->close_dispatcher();
    // A window that has not settled yet has not been announced as created;
    // it is, now that it still exists, before the extensions hear of the exit.
    for (auto& window : m_windows.snapshot())
        window->settle_before_going();
    notify_extensions(m_extensions, "the exit hook", [](Extension& extension) { extension.on_exit(); });
    // Page operations may still run during the exit hook; their window calls
    // fail at once by now. They end before the extensions that own them.
    m_page_operations.shut_down();
    destroy_extensions(m_extensions);
}

void ShellSession::close_windows()
{
    auto closing = m_windows.take_all();
    // The toolkit is called on this thread only; a thread that still holds
    // one of these windows finds it closed.
    for (auto& window : closing)
        window->close();
}

void ShellSession::create_windows()
{
    for (auto const& definition : m_configuration.windows) {
        if (!definition.create)
            continue;
        if (auto created = create_window(definition); !created)
            fail_setup(created.error().message);
    }
}

Result<void> ShellSession::create_window(WindowDefinition const& definition)
{
    auto window = m_backend->make_window(definition,
        SessionParts { m_configuration, m_bridge.get(), m_page_events, *this });
    if (!window)
        return window.error();
    m_windows.add(window.value());
    auto& created = *window.value();
    notify_extensions(m_extensions, "the window-prepared hook",
        [&](Extension& extension) { extension.on_window_prepared(created); });
    created.present_as_defined(definition);
    // The created hook meets the window as the user will: shown and placed
    // as it was told, so that what it reads is where the window is.
    created.when_settled([this, &created] {
        if (m_failing)
            return;
        notify_extensions(m_extensions, "the window-created hook",
            [&](Extension& extension) { extension.on_window_created(created); });
    });
    return {};
}

void ShellSession::on_window_event(BackendWindow& window, WindowEvent const& event)
{
    notify_extensions(m_extensions, "the window-event hook",
        [&](Extension& extension) { extension.on_window_event(window, event); });
}

void ShellSession::on_window_destroyed(BackendWindow& window)
{
    auto [closed, none_left] = m_windows.remove(window);
    if (closed)
        m_backend->release_later(std::move(closed));
    // Closing the last window is an exit request that nothing vetoes.
    if (none_left)
        m_backend->request_exit(0);
}

void ShellSession::on_session_ending()
{
    // The process may end as soon as the backend returns, so what the exit
    // saves is saved now; the windows are left for the system to take.
    end_before_windows();
    end_process(0);
}

void ShellSession::on_engine_failing()
{
    // The user is being told in a loop of the backend's own, in which a
    // window that settles would still be announced as created, and its
    // placement would show it again: nothing is announced from here on.
    m_failing = true;
}

Result<std::vector<MonitorBounds>> ShellSession::monitors()
{
    return m_backend->monitors();
}

std::vector<std::shared_ptr<ShellWindow>> ShellSession::open_windows()
{
    return m_windows.as_shell_windows();
}

std::shared_ptr<ShellWindow> ShellSession::window_by_label(std::string_view label)
{
    return m_windows.by_label(label);
}

CoordinateLimits ShellSession::coordinate_limits() const
{
    return m_backend->coordinate_limits();
}

Result<void> run_shell_session(std::unique_ptr<ShellBackend> backend, ExtensionList extensions,
    AppConfiguration configuration)
{
    auto session = std::make_unique<ShellSession>(std::move(backend), std::move(extensions), std::move(configuration));
    if (auto initialized = session->initialize_extensions(); !initialized)
        return initialized.error();
    int exit_code = session->run();
    session.reset();
    end_process(exit_code);
}

}
