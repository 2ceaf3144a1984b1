#pragma once

#include "shell/gtk/engine_loader.h"
#include "shell/gtk/gtk_desktop_window.h"
#include "shell/gtk/gtk_quit_signals.h"
#include "shell/gtk/loop_dispatcher.h"
#include "shell/shell_backend.h"

#include <glib.h>
#include <memory>
#include <optional>

namespace tallygrove::shell {

// What the shell's run needs of GTK: GLib's main loop and the quit signals,
// GTK windows, the engine module loaded at the first window, and the
// missing-runtime dialog when the engine cannot show a page.
class GtkShellBackend final : public ShellBackend {
public:
    GtkShellBackend();
    ~GtkShellBackend() override;
    GtkShellBackend(GtkShellBackend const&) = delete;
    GtkShellBackend& operator=(GtkShellBackend const&) = delete;

    LoopAccess loop_access() override;
    int run_loop(std::function<void()> first) override;
    void request_exit(int code) override;
    void close_dispatcher() override;
    Result<std::shared_ptr<BackendWindow>> make_window(WindowDefinition const& definition,
        SessionParts const& parts) override;
    void release_later(std::shared_ptr<BackendWindow> window) override;
    void release_engine() override;
    Result<std::vector<MonitorBounds>> monitors() override;
    CoordinateLimits coordinate_limits() const override;

private:
    static gboolean run_first(gpointer self);
    [[noreturn]] void on_engine_fault(EngineFault const& fault);
    Engine* engine(SessionParts const& parts);

    // Shared with every window, so that a window kept by another thread past
    // the shell's end still finds a dispatcher that refuses it.
    std::shared_ptr<LoopDispatcher> m_dispatcher;
    GMainLoop* m_loop;
    int m_exit_code { 0 };
    std::function<void()> m_first;
    // Once the loop has ended, a quit signal is swallowed: the shell is
    // already ending, and a repeated Ctrl+C must not cut the exit hook short.
    std::optional<ScopedQuitHandler> m_ignore_quits;
    WindowObserver* m_observer { nullptr };
    std::unique_ptr<Engine> m_engine;
};

}
