#pragma once

#include "config/app_identity.h"
#include "config/default_window_icon.h"
#include "config/window_definition.h"
#include "shell/engine.h"
#include "shell/gtk/gtk_file_drop_target.h"
#include "shell/gtk/gtk_window_setup.h"
#include "shell/geometry_settling.h"
#include "shell/gtk/loop_dispatcher.h"
#include "shell/shell_backend.h"
#include "shell/shell_window.h"
#include "shell/window_event.h"

#include <functional>
#include <gtk/gtk.h>
#include <memory>
#include <optional>

namespace tallygrove::shell {

struct WindowEnvironment {
    AppIdentity const& identity;
    // Pages under it are the application's own.
    Url const& frontend_address;
    DefaultWindowIcon const& default_icon;
    Engine& engine;
    std::shared_ptr<LoopDispatcher> dispatcher;
    WindowObserver& observer;
    PageEventChannel& page_events;
};

// A toplevel with one engine view filling it. The toolkit objects are made,
// touched and destroyed on the loop thread only; the ShellWindow calls get
// there through the dispatcher. Other threads may hold a window for as long
// as they like: once it is closed, or the shell has ended, its calls fail at
// once, and dropping the last reference never calls the toolkit.
class DesktopWindow final : public BackendWindow, public std::enable_shared_from_this<DesktopWindow> {
public:
    // Creates and configures the window, not shown yet, so that extensions
    // may place it before it appears. Loop thread only.
    [[nodiscard]] static Result<std::shared_ptr<DesktopWindow>> create(WindowDefinition const& definition,
        WindowEnvironment environment);
    ~DesktopWindow() override;

    // Shows the window (with the focus) if its definition says it starts
    // visible. Loop thread only.
    void present_as_defined(WindowDefinition const& definition) override;

    // Runs `then` once the window stands as it was last told to (shown,
    // placed, sized), or at once when it was told nothing it has not done.
    // A window asked to close before that runs it first, before the close
    // request is reported; one destroyed without asking drops it. Loop
    // thread only.
    void when_settled(std::function<void()> then) override;

    // Runs what waits for the window to settle at once, if anything does:
    // the window is about to go before the window system has shown it as it
    // was told (a close request, the shell's end), and what waits must still
    // meet it while it exists. Loop thread only.
    void settle_before_going() override;

    // Destroys the toplevel and its view, without telling the shell. Loop
    // thread only; the shell does this to the windows still open as it ends.
    void close() override;

    std::string const& label() const override { return m_label; }

    Result<PhysicalSize> inner_size() override;
    Result<PhysicalPosition> outer_position() override;
    Result<bool> is_maximized() override;
    Result<bool> is_minimized() override;
    Result<bool> is_visible() override;
    Result<bool> has_decorations() override;
    Result<bool> is_fullscreen() override;

    Result<void> set_decorations(Decorations) override;
    Result<void> set_outer_position(PhysicalPosition) override;
    Result<void> set_inner_size(PhysicalSize) override;
    Result<void> maximize() override;
    Result<void> set_fullscreen(Fullscreen) override;
    Result<void> show() override;
    Result<void> focus() override;

    // The page's window module; in gtk_desktop_window_page.cpp. These are
    // the user's own doing through the page, so they are reported as moves
    // and resizes like any other.
    Result<void> set_title(std::string const& title) override;
    Result<void> start_dragging() override;
    Result<void> toggle_maximize() override;

private:
    DesktopWindow(std::string label, std::shared_ptr<LoopDispatcher> dispatcher, WindowObserver& observer);

    template<typename T>
    Result<T> on_loop(std::function<Result<T>(GtkWindow*)> task);
    Result<bool> has_state(GdkWindowState state);
    void connect_signals();
    void report_geometry_changes();
    void release_widgets();

    // Holding back the echoes of the window's own commands; in
    // gtk_desktop_window_settling.cpp.
    void expect(std::function<void(GeometrySettling&)> const& expectation);
    void check_settled();
    void end_settling();
    void stop_settle_sources();
    ObservedGeometry observe();
    static gboolean on_settle_deadline(gpointer self);
    static gboolean on_settle_check(gpointer self);
    static gboolean on_map_change(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_window_state(GtkWidget*, GdkEvent*, gpointer self);

    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_configure(GtkWidget*, GdkEvent*, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);
    static gboolean on_key_press(GtkWidget*, GdkEventKey*, gpointer self);

    std::string m_label;
    std::shared_ptr<LoopDispatcher> m_dispatcher;
    WindowObserver& m_observer;
    GtkWidget* m_window { nullptr };
    std::unique_ptr<EngineView> m_view;
    std::unique_ptr<FileDropTarget> m_drop_target;
    // The definition's size limits, kept for setting the hints again.
    GeometryHints m_size_limits;
    std::optional<PhysicalPosition> m_last_position;
    std::optional<PhysicalSize> m_last_size;
    // Whether the X server has mapped the toplevel (map and unmap events),
    // which GTK's own visibility runs ahead of.
    bool m_mapped { false };
    GeometrySettling m_settling;
    guint m_settle_deadline { 0 };
    guint m_settle_check { 0 };
    std::function<void()> m_on_settled;
};

template<typename T>
Result<T> DesktopWindow::on_loop(std::function<Result<T>(GtkWindow*)> task)
{
    auto self = shared_from_this();
    return m_dispatcher->call<T>([self, task = std::move(task)]() -> Result<T> {
        if (self->m_window == nullptr)
            return make_error("window \"" + self->m_label + "\" is closed");
        return task(GTK_WINDOW(self->m_window));
    });
}

}
