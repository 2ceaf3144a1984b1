#pragma once

#include "config/app_configuration.h"
#include "permissions/grant_check.h"
#include "shell/extension.h"
#include "shell/extension_hooks.h"
#include "shell/open_window_list.h"
#include "bridge/page_bridge.h"
#include "shell/page_events.h"
#include "shell/page_operations.h"
#include "shell/shell_backend.h"
#include "shell/window_services.h"

#include <memory>
#include <vector>

namespace tallygrove::shell {

// The running shell, the same on every toolkit: owns the configuration, the
// extensions, the page operations, the grant and the bridge, and the open
// windows; runs the hooks; and ends in one order. The backend brings the
// loop, the windows and the engine.
//
// How it ends, in this order, all on the loop thread: the loop stops; other
// threads are refused at once from then on; a window not yet settled is
// announced as created after all; the extensions hear of the exit while the
// windows still exist; the page operations end, then the extensions, so that
// any worker they join still finds everything it may reach; the windows are
// closed; the engine is let go of, so that it stores what it was told to.
// When the system's session ends, the part before the windows runs at once,
// since the process may end as soon as the backend returns.
class ShellSession final : public WindowServices, private WindowObserver {
public:
    ShellSession(std::unique_ptr<ShellBackend> backend, ExtensionList extensions, AppConfiguration configuration);
    ~ShellSession() override;
    ShellSession(ShellSession const&) = delete;
    ShellSession& operator=(ShellSession const&) = delete;

    // Sets up the page bridge and runs the start-up hooks, in registration order.
    [[nodiscard]] Result<void> initialize_extensions();

    // Makes the configured windows from inside the loop, runs it until an
    // exit is requested, then ends as described above; returns the exit code.
    int run();

    // Ends the loop with `code`. From any thread: another thread's request
    // travels to the loop, and is dropped once the loop has ended anyway.
    void request_exit(int code);

    Result<std::vector<MonitorBounds>> monitors() override;
    std::vector<std::shared_ptr<ShellWindow>> open_windows() override;
    std::shared_ptr<ShellWindow> window_by_label(std::string_view label) override;
    CoordinateLimits coordinate_limits() const override;

private:
    void on_window_event(BackendWindow& window, WindowEvent const& event) override;
    void on_window_destroyed(BackendWindow& window) override;
    void on_session_ending() override;
    void on_engine_failing() override;

    Result<void> set_up_bridge();
    void create_windows();
    Result<void> create_window(WindowDefinition const& definition);
    void end_before_windows();
    void close_windows();

    // First, so that it goes last: every window, the engine and the loop the
    // members below reach are the backend's.
    std::unique_ptr<ShellBackend> m_backend;
    AppConfiguration m_configuration;
    PageEventChannel m_page_events;
    bool m_ended { false };
    // The engine failed for good: the process ends once the user has been told.
    bool m_failing { false };

    // Other threads read it through the window services.
    OpenWindowList<BackendWindow> m_windows;

    // Its workers call into the extensions: they are joined (shut_down) before
    // the extensions go, and it outlives them, since they may reach it.
    PageOperationRegistry m_page_operations;
    // The grant never changes; the bridge judges every page request by it.
    permissions::GrantCheck m_grant;
    std::unique_ptr<PageBridge> m_bridge;
    ShellContext m_context;
    // Last, so that they go first even when the session is destroyed without
    // ending in order: an extension may reach everything above.
    ExtensionList m_extensions;
};

// Builds the session on `backend`, runs it, and ends the process with its
// exit code; comes back only with the error that stopped it from being built.
[[nodiscard]] Result<void> run_shell_session(std::unique_ptr<ShellBackend> backend, ExtensionList extensions,
    AppConfiguration configuration);

}
