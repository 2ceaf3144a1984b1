#pragma once

#include "config/app_configuration.h"
#include "shell/extension.h"
#include "shell/gtk/engine_loader.h"
#include "shell/gtk/gtk_desktop_window.h"
#include "shell/gtk/loop_dispatcher.h"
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
class DesktopShell final : public WindowServices, private WindowObserver {
public:
    DesktopShell(std::vector<std::unique_ptr<Extension>> extensions, AppConfiguration configuration);
    ~DesktopShell() override;

    // Runs the start-up hooks, in registration order.
    [[nodiscard]] Result<void> initialize_extensions();

    // Runs the event loop until an exit is requested; returns its exit code,
    // after the exit notification.
    int run_loop();

    Result<std::vector<MonitorBounds>> monitors() override;
    std::vector<std::shared_ptr<ShellWindow>> open_windows() override;
    std::shared_ptr<ShellWindow> window_by_label(std::string_view label) override;

private:
    void on_window_event(DesktopWindow& window, WindowEvent const& event) override;
    void on_window_destroyed(DesktopWindow& window) override;

    static gboolean create_configured_windows(gpointer self);
    static gboolean on_exit_signal(gpointer self);
    [[noreturn]] void fail_setup(std::string const& description);
    Result<void> create_window(WindowDefinition const& definition);
    Engine* engine();
    void request_exit(int code);

    AppConfiguration m_configuration;
    std::vector<std::unique_ptr<Extension>> m_extensions;
    LoopDispatcher m_dispatcher;
    PageEventChannel m_page_events;
    // Declared after the extensions and the dispatcher, so that its workers
    // are joined before either is destroyed.
    PageOperationRegistry m_page_operations;
    ShellContext m_context;
    GMainLoop* m_loop;
    int m_exit_code { 0 };
    std::unique_ptr<Engine> m_engine;
    std::vector<guint> m_signal_sources;

    // Guards the list, which other threads read through the window services.
    std::mutex m_windows_lock;
    std::vector<std::shared_ptr<DesktopWindow>> m_windows;
};

}
