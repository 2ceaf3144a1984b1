#pragma once

#include "config/app_identity.h"
#include "config/default_window_icon.h"
#include "config/window_definition.h"
#include "shell/gtk/engine.h"
#include "shell/gtk/gtk_file_drop_target.h"
#include "shell/gtk/loop_dispatcher.h"
#include "shell/shell_window.h"
#include "shell/window_event.h"

#include <functional>
#include <gtk/gtk.h>
#include <memory>
#include <optional>

namespace tallygrove::shell {

class DesktopWindow;

// How a window tells the shell what happened to it; called on the loop thread.
class WindowObserver {
public:
    virtual ~WindowObserver() = default;
    virtual void on_window_event(DesktopWindow& window, WindowEvent const& event) = 0;
    virtual void on_window_destroyed(DesktopWindow& window) = 0;
};

struct WindowEnvironment {
    AppIdentity const& identity;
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
class DesktopWindow final : public ShellWindow, public std::enable_shared_from_this<DesktopWindow> {
public:
    // Creates, configures and (as defined) shows the window. Loop thread only.
    [[nodiscard]] static Result<std::shared_ptr<DesktopWindow>> create(WindowDefinition const& definition,
        WindowEnvironment environment);
    ~DesktopWindow() override;

    // Destroys the toplevel and its view, without telling the shell. Loop
    // thread only; the shell does this to the windows still open as it ends.
    void close();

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

private:
    DesktopWindow(std::string label, std::shared_ptr<LoopDispatcher> dispatcher, WindowObserver& observer);

    template<typename T>
    Result<T> on_loop(std::function<Result<T>(GtkWindow*)> task);
    Result<bool> has_state(GdkWindowState state);
    void connect_signals();
    void report_geometry_changes();
    void release_widgets();

    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_configure(GtkWidget*, GdkEvent*, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);

    std::string m_label;
    std::shared_ptr<LoopDispatcher> m_dispatcher;
    WindowObserver& m_observer;
    GtkWidget* m_window { nullptr };
    std::unique_ptr<EngineView> m_view;
    std::unique_ptr<FileDropTarget> m_drop_target;
    std::optional<PhysicalPosition> m_last_position;
    std::optional<PhysicalSize> m_last_size;
};

}
