#pragma once

#include "config/app_configuration.h"
#include "permissions/grant_check.h"
#include "shell/extension.h"
#include "shell/extension_hooks.h"
#include "shell/open_window_list.h"
#include "shell/page_bridge.h"
#include "shell/page_events.h"
#include "shell/page_operations.h"
#include "shell/win32/view_engine.h"
#include "shell/win32/win32_desktop_window.h"
#include "shell/win32/win32_loop_dispatcher.h"
#include "shell/window_services.h"

#include <memory>
#include <mutex>
#include <vector>

namespace tallygrove::shell {

// The running shell on Win32: owns the configuration, the extensions, the
// engine and the open windows, and runs the message loop.
//
// How it ends, in this order, all on the loop thread: the loop stops (the
// last window closed, or a quit message came with its code); other threads
// are refused at once from then on; the extensions hear of the exit while the
// windows still exist; the page operations end, then the extensions, so that
// any worker they join still finds everything it may reach; the windows are
// destroyed; the engine is let go of. When the session ends, the same runs
// from inside WM_ENDSESSION, since Windows ends the process once it returns.
class DesktopShell final : public WindowServices, private WindowObserver {
public:
    [[nodiscard]] static Result<std::unique_ptr<DesktopShell>> create(ExtensionList extensions,
        AppConfiguration configuration);
    ~DesktopShell() override;
    DesktopShell(DesktopShell const&) = delete;
    DesktopShell& operator=(DesktopShell const&) = delete;

    // Sets up the page bridge and runs the start-up hooks, in registration order.
    [[nodiscard]] Result<void> initialize_extensions();

    // Runs the message loop until an exit is requested, then ends the shell
    // as described above; returns the loop's exit code.
    int run();

    Result<std::vector<MonitorBounds>> monitors() override;
    std::vector<std::shared_ptr<ShellWindow>> open_windows() override;
    std::shared_ptr<ShellWindow> window_by_label(std::string_view label) override;
    CoordinateLimits coordinate_limits() const override;

private:
    DesktopShell(ExtensionList extensions, AppConfiguration configuration, std::shared_ptr<LoopDispatcher> dispatcher);

    void on_window_event(DesktopWindow& window, WindowEvent const& event) override;
    void on_window_destroyed(DesktopWindow& window) override;
    void on_session_ending() override;

    [[noreturn]] void fail_setup(std::string const& description);
    void create_windows();
    Result<void> create_window(WindowDefinition const& definition);
    ViewEngine& engine();
    void request_exit(int code);
    void end_before_windows();
    void close_windows();
    Result<void> set_up_bridge();

    AppConfiguration m_configuration;
    // Shared with every window, so that a window kept by another thread past
    // the shell's end still finds a dispatcher that refuses it.
    std::shared_ptr<LoopDispatcher> m_dispatcher;
    PageEventChannel m_page_events;
    std::unique_ptr<ViewEngine> m_engine;
    bool m_ended { false };

    // Other threads read it through the window services.
    OpenWindowList<DesktopWindow> m_windows;

    // Its workers call into the extensions: they are joined (shut_down) before
    // the extensions go, and it outlives them, since they may reach it.
    PageOperationRegistry m_page_operations;
    // The grant never changes; the bridge judges every page request by it.
    permissions::GrantCheck m_grant;
    std::unique_ptr<PageBridge> m_bridge;
    ShellContext m_context;
    // Last, so that they go first even when the shell is destroyed without
    // ending in order: an extension may reach everything above.
    ExtensionList m_extensions;
};

}
