#pragma once

#include "config/app_configuration.h"
#include "shell/extension.h"
#include "shell/extension_hooks.h"
#include "shell/open_window_list.h"
#include "shell/gtk/engine_loader.h"
#include "shell/gtk/gtk_desktop_window.h"
#include "shell/gtk/loop_dispatcher.h"
#include "permissions/grant_check.h"
#include "shell/page_bridge.h"
#include "shell/page_events.h"
#include "shell/page_operations.h"
#include "shell/window_services.h"

#include <glib.h>
#include <memory>
#include <mutex>
#include <vector>

namespace tallygrove::shell {

// The running shell on GTK: owns the configuration, the extensions, the
// engine and the open windows, and runs the event loop.
//
// How it ends, in this order, all on the loop thread: the loop stops; other
// threads are refused at once from then on; a window not yet settled is
// announced as created after all; the extensions hear of the exit
// while the windows still exist; the extensions are destroyed, so that any
// worker they join still finds everything it may reach; the windows are
// closed; the engine is let go of, so that it stores what it was told to.
class DesktopShell final : public WindowServices, private WindowObserver {
public:
    DesktopShell(ExtensionList extensions, AppConfiguration configuration);
    ~DesktopShell() override;
    DesktopShell(DesktopShell const&) = delete;
    DesktopShell& operator=(DesktopShell const&) = delete;

    // Runs the start-up hooks, in registration order.
    [[nodiscard]] Result<void> initialize_extensions();

    // Runs the event loop until an exit is requested, then ends the shell as
    // described above; returns the loop's exit code.
    int run();

    Result<std::vector<MonitorBounds>> monitors() override;
    std::vector<std::shared_ptr<ShellWindow>> open_windows() override;
    std::shared_ptr<ShellWindow> window_by_label(std::string_view label) override;
    CoordinateLimits coordinate_limits() const override;

private:
    void on_window_event(DesktopWindow& window, WindowEvent const& event) override;
    void on_window_destroyed(DesktopWindow& window) override;

    static gboolean create_configured_windows(gpointer self);
    [[noreturn]] void fail_setup(std::string const& description);
    [[noreturn]] void on_engine_fault(EngineFault const& fault);
    void create_windows();
    Result<void> create_window(WindowDefinition const& definition);
    Engine* engine();
    void request_exit(int code);
    void settle_open_windows();
    void close_windows();
    void release_engine();
    Result<void> set_up_bridge();

    AppConfiguration m_configuration;
    // Shared with every window, so that a window kept by another thread past
    // the shell's end still finds a dispatcher that refuses it.
    std::shared_ptr<LoopDispatcher> m_dispatcher;
    PageEventChannel m_page_events;
    GMainLoop* m_loop;
    int m_exit_code { 0 };
    // The engine failed for good: the process ends once the user has been told.
    bool m_failing { false };
    std::unique_ptr<Engine> m_engine;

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
