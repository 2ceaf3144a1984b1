/*
 * Builds a toplevel around one engine view and turns GTK's signals into calls on the observer.
 * Queries and commands go through on_loop, which runs them on the loop thread with the live
 * GtkWindow, or fails once m_window is null. Commands that place, size, show, maximize or
 * fullscreen the window first record in m_settling what they should lead to; while that is
 * pending, configure events go to check_settled instead of being reported as moves and resizes. A
 * window ends through close(), which leaves the observer untold, or through the destroy signal,
 * which tells it; both pass through release_widgets.
 */
#include "shell/gtk/gtk_desktop_window.h"

#include "base/exception_boundary.h"
#include "platform/fatal_exit.h"
#include "glib/glib_callback_guard.h"
#include "shell/gtk/gtk_user_position.h"
#include "shell/gtk/gtk_window_icon.h"
#include "shell/gtk/gtk_window_setup.h"
#include "shell/view_settings.h"
#include "shell/gtk/x11_geometry.h"
#include "bridge/window_module.h"

#include <cmath>
#include <string>

namespace tallygrove::shell {
namespace {

int scale_of(GtkWindow* window)
{
    return gtk_widget_get_scale_factor(GTK_WIDGET(window));
}

// GDK's logical figures, scaled; used only where X11 has nothing to say.
PhysicalSize logical_inner_size(GtkWindow* window)
{
    int width = 0, height = 0;
    gtk_window_get_size(window, &width, &height);
    auto scale = scale_of(window);
    return { static_cast<std::uint32_t>(width * scale), static_cast<std::uint32_t>(height * scale) };
}

PhysicalPosition logical_outer_position(GtkWindow* window)
{
    int x = 0, y = 0;
    gtk_window_get_position(window, &x, &y);
    auto scale = scale_of(window);
    return { x * scale, y * scale };
}

// Rounds to the nearest logical pixel, halves away from zero: at scale 2, 101 becomes 51 and -101
// becomes -51. The double parameter keeps the division from truncating first.
int to_logical(double physical, int scale)
{
    return static_cast<int>(std::lround(physical / scale));
}

}

DesktopWindow::DesktopWindow(std::string label, std::shared_ptr<LoopDispatcher> dispatcher, WindowObserver& observer)
    : m_label(std::move(label))
    , m_dispatcher(std::move(dispatcher))
    , m_observer(observer)
{
}

DesktopWindow::~DesktopWindow()
{
    // The shell closes every window on the loop thread before it ends, and a
    // window closed by the user has let go of its widgets already; this may
    // run on any thread, so it must never call the toolkit. A window still
    // open here is a fault of the shell, and leaking its widgets is the safe
    // way out of it.
    if (m_window != nullptr)
        run_guarded([&] { report_failure("window \"" + m_label + "\" was not closed on the event loop", "its widgets are leaked"); });
}

void DesktopWindow::close()
{
    if (m_window == nullptr)
        return;
    // The shell is ending: nobody is left to notify.
    g_signal_handlers_disconnect_by_data(m_window, this);
    m_drop_target.reset();
    gtk_widget_destroy(m_window);
    // on_destroy was disconnected with the other handlers, so the release it would have done
    // happens here; otherwise m_window would still point at a destroyed widget.
    release_widgets();
}

// Both ways of ending a window meet here. What waited for settling is dropped, not run, and the
// null m_window is what makes later on_loop calls fail. The drop target was made from the view, so
// it goes before it.
void DesktopWindow::release_widgets()
{
    stop_settle_sources();
    m_on_settled = nullptr;
    m_drop_target.reset();
    m_window = nullptr;
    m_view.reset();
}

Result<std::shared_ptr<DesktopWindow>> DesktopWindow::create(WindowDefinition const& definition,
    WindowEnvironment environment)
{
    auto settings = prepare_view_settings(definition, environment.identity, environment.frontend_address);
    if (!settings)
        return settings.error();
    // Must be added before create_view, which is handed the finished settings.
    settings.value().page_scripts.push_back(window_module_page_script());
    // One view fills each window, and it bears the window's label.
    // The window is made after its view, which goes into it as a widget.
    auto view = environment.engine.create_view(settings.value(), ViewIdentity { definition.label, definition.label },
        NativeWindow {});
    // No toplevel exists yet, so a failure up to here leaves no widget of the window's to destroy.
    if (!view)
        return view.error();

    // The constructor is private, so make_shared cannot reach it; a shared_ptr must own the
    // window, since on_loop calls shared_from_this.
    std::shared_ptr<DesktopWindow> window(
        new DesktopWindow(definition.label, environment.dispatcher, environment.observer));
    window->m_view = std::move(view).value();
    window->m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    auto* native = GTK_WINDOW(window->m_window);
    apply_definition(native, definition);
    window->m_size_limits = size_limit_hints(definition);
    apply_default_icon(native, environment.default_icon);
    // The dock groups the window under the application the desktop knows.
    if (auto* application = g_application_get_default(); application != nullptr && GTK_IS_APPLICATION(application))
        gtk_window_set_application(native, GTK_APPLICATION(application));
    gtk_container_add(GTK_CONTAINER(native), GTK_WIDGET(window->m_view->native_view().handle));
    if (definition.drag_drop_enabled)
        window->m_drop_target = std::make_unique<FileDropTarget>(window->m_window, *window->m_view,
            definition.label, environment.page_events);
    // Connected last, so that no handler meets a window without its view.
    window->connect_signals();
    return window;
}

void DesktopWindow::present_as_defined(WindowDefinition const& definition)
{
    if (m_window == nullptr)
        return;
    // A window that starts hidden gets no map event, and expecting one would hold back its reports
    // for nothing.
    if (definition.visible)
        expect([](GeometrySettling& settling) { settling.expect_mapped(); });
    shell::present_as_defined(GTK_WINDOW(m_window), definition);
}

// The handlers receive a bare pointer and hold no reference: the object must outlive the toplevel
// or disconnect them first, as close() does.
void DesktopWindow::connect_signals()
{
    g_signal_connect(m_window, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(m_window, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(m_window, "map-event", G_CALLBACK(on_map_change), this);
    g_signal_connect(m_window, "unmap-event", G_CALLBACK(on_map_change), this);
    g_signal_connect(m_window, "window-state-event", G_CALLBACK(on_window_state), this);
    g_signal_connect(m_window, "destroy", G_CALLBACK(on_destroy), this);
    // Before the window hands the key to the focused widget, so that the
    // page cannot keep them.
    g_signal_connect(m_window, "key-press-event", G_CALLBACK(on_key_press), this);
}

gboolean DesktopWindow::on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer data)
{
    auto& self = *static_cast<DesktopWindow*>(data);
    // The mask drops Caps Lock and Num Lock, and the key is lowered, so Ctrl+W works with either
    // lock on. The modifiers are compared for equality: Ctrl+Shift+R is not Ctrl+R and goes on to
    // the page.
    auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    auto key = gdk_keyval_to_lower(event->keyval);
    bool control = modifiers == GDK_CONTROL_MASK;
    bool handled = false;
    guard_callback("answering a key of the window's", [&] {
        // As in every GNOME application: Ctrl+W closes the window, and Ctrl+Q
        // quits, which for the program's one window is the same close.
        if (control && (key == GDK_KEY_w || key == GDK_KEY_q)) {
            // Takes the same path as the title bar's close button, through on_delete, so the
            // observer hears of the request.
            gtk_window_close(GTK_WINDOW(widget));
            handled = true;
        } else if ((modifiers == 0 && key == GDK_KEY_F5) || (control && key == GDK_KEY_r)) {
            if (self.m_view)
                self.m_view->reload();
            handled = true;
        }
    });
    return handled ? TRUE : FALSE;
}

gboolean DesktopWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data)
{
    auto& self = *static_cast<DesktopWindow*>(data);
    guard_callback("handling a close request", [&] {
        self.settle_before_going();
        self.m_observer.on_window_event(self, CloseRequested {});
    });
    // Nothing vetoes a close: the toolkit goes on to destroy the window.
    return FALSE;
}

gboolean DesktopWindow::on_configure(GtkWidget*, GdkEvent*, gpointer data)
{
    auto& self = *static_cast<DesktopWindow*>(data);
    guard_callback("handling a configure event", [&] { self.report_geometry_changes(); });
    // FALSE lets GTK's own configure handling run, which the window's layout depends on.
    return FALSE;
}

void DesktopWindow::on_destroy(GtkWidget*, gpointer data)
{
    auto& self = *static_cast<DesktopWindow*>(data);
    // Released first, so that the observer meets a window that already counts as closed. The
    // observer may drop its reference, so nothing touches self after telling it.
    self.release_widgets();
    guard_callback("handling a window's destruction", [&] { self.m_observer.on_window_destroyed(self); });
}

// Reports only what differs from the last known figures: a resize that leaves the position alone
// gives Resized without Moved. A figure that cannot be read is skipped.
void DesktopWindow::report_geometry_changes()
{
    if (m_settling.is_settling()) {
        check_settled();
        return;
    }
    auto position = outer_position();
    auto size = inner_size();
    if (position && position.value() != m_last_position) {
        // Stored before the observer is told, so that a call leading back here does not report the
        // same position twice.
        m_last_position = position.value();
        m_observer.on_window_event(*this, Moved { position.value() });
    }
    if (size && size.value() != m_last_size) {
        m_last_size = size.value();
        m_observer.on_window_event(*this, Resized { size.value() });
    }
}

// Prefers the X server's figure because GDK counts whole logical pixels: at scale 2 it could give
// 1000 or 1002, but not 1001.
Result<PhysicalSize> DesktopWindow::inner_size()
{
    return on_loop<PhysicalSize>([](GtkWindow* window) -> Result<PhysicalSize> {
        if (auto exact = x11_inner_size(gtk_widget_get_window(GTK_WIDGET(window))))
            return *exact;
        return logical_inner_size(window);
    });
}

Result<PhysicalPosition> DesktopWindow::outer_position()
{
    return on_loop<PhysicalPosition>([](GtkWindow* window) -> Result<PhysicalPosition> {
        if (auto exact = x11_outer_position(gtk_widget_get_window(GTK_WIDGET(window))))
            return *exact;
        return logical_outer_position(window);
    });
}

// Answers false, not an error, for a window not yet realized, which has no GdkWindow. The state is
// the last one GDK heard of, so it can lag behind a command just given.
Result<bool> DesktopWindow::has_state(GdkWindowState state)
{
    return on_loop<bool>([state](GtkWindow* window) -> Result<bool> {
        GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
        return gdk_window != nullptr && (gdk_window_get_state(gdk_window) & state) != 0;
    });
}

Result<bool> DesktopWindow::is_maximized() { return has_state(GDK_WINDOW_STATE_MAXIMIZED); }
Result<bool> DesktopWindow::is_minimized() { return has_state(GDK_WINDOW_STATE_ICONIFIED); }
Result<bool> DesktopWindow::is_fullscreen() { return has_state(GDK_WINDOW_STATE_FULLSCREEN); }

Result<bool> DesktopWindow::is_visible()
{
    return on_loop<bool>([](GtkWindow* window) -> Result<bool> { return gtk_widget_get_visible(GTK_WIDGET(window)); });
}

Result<bool> DesktopWindow::has_decorations()
{
    return on_loop<bool>([](GtkWindow* window) -> Result<bool> { return gtk_window_get_decorated(window); });
}

Result<void> DesktopWindow::set_decorations(Decorations decorations)
{
    return on_loop<void>([decorations](GtkWindow* window) -> Result<void> {
        gtk_window_set_decorated(window, decorations == Decorations::On);
        return {};
    });
}

Result<void> DesktopWindow::set_outer_position(PhysicalPosition position)
{
    // A bare pointer is enough, since on_loop holds a shared_ptr to the window alongside the task.
    auto self = this;
    return on_loop<void>([self, position](GtkWindow* window) -> Result<void> {
        auto refused = make_error("the window system cannot place a window at " + std::to_string(position.x) + ","
            + std::to_string(position.y));
        auto limits = x11_coordinate_limits();
        if (!limits.holds(position))
            return refused;
        // GTK places windows in logical pixels: at a scale above 1 an odd
        // figure lands on the nearest one it can reach.
        auto scale = scale_of(window);
        PhysicalPosition logical { to_logical(position.x, scale), to_logical(position.y, scale) };
        PhysicalPosition reached { logical.x * scale, logical.y * scale };
        // Rounding can carry a figure past the limit: were the limit 32767, that position at scale
        // 2 would become 16384 logical and reach 32768.
        if (!limits.holds(reached))
            return refused;
        // Expects the reachable position, not the requested one: at scale 2, a request for 101,40
        // moves to 51,20 logical and arrives at 102,40. Waiting for 101 would never be met.
        // Recorded before the move, so that no answer comes ahead of it.
        self->expect([reached](GeometrySettling& settling) { settling.expect_position(reached); });
        // Placed before it is first shown, the window is being put back where
        // the user left it; the window manager must not push it onto the screen.
        if (!self->m_mapped)
            mark_position_as_users(window, self->m_size_limits);
        gtk_window_move(window, logical.x, logical.y);
        return {};
    });
}

Result<void> DesktopWindow::set_inner_size(PhysicalSize size)
{
    auto self = this;
    return on_loop<void>([self, size](GtkWindow* window) -> Result<void> {
        auto refused = make_error("the window system cannot size a window to " + std::to_string(size.width) + "x"
            + std::to_string(size.height));
        auto limits = x11_coordinate_limits();
        // Checked before the conversion below, which casts to int and could not hold a width such
        // as 4000000000.
        if (size.width == 0 || size.height == 0 || !limits.holds(size))
            return refused;
        auto scale = scale_of(window);
        int logical_width = to_logical(size.width, scale);
        int logical_height = to_logical(size.height, scale);
        PhysicalSize reached { static_cast<std::uint32_t>(logical_width * scale),
            static_cast<std::uint32_t>(logical_height * scale) };
        if (!limits.holds(reached))
            return refused;
        // As with positions, the rounded figure is expected: 801x600 at scale 2 is asked for as
        // 401x300 and arrives as 802x600.
        self->expect([reached](GeometrySettling& settling) { settling.expect_size(reached); });
        gtk_window_resize(window, logical_width, logical_height);
        return {};
    });
}

Result<void> DesktopWindow::maximize()
{
    auto self = this;
    return on_loop<void>([self](GtkWindow* window) -> Result<void> {
        // Only the state is expected, since the window manager chooses the maximized size.
        self->expect([](GeometrySettling& settling) { settling.expect_maximized(); });
        gtk_window_maximize(window);
        return {};
    });
}

Result<void> DesktopWindow::set_fullscreen(Fullscreen fullscreen)
{
    auto self = this;
    return on_loop<void>([self, fullscreen](GtkWindow* window) -> Result<void> {
        self->expect([fullscreen](GeometrySettling& settling) { settling.expect_fullscreen(fullscreen); });
        if (fullscreen == Fullscreen::On)
            gtk_window_fullscreen(window);
        else
            gtk_window_unfullscreen(window);
        return {};
    });
}

Result<void> DesktopWindow::show()
{
    auto self = this;
    return on_loop<void>([self](GtkWindow* window) -> Result<void> {
        // Showing a window that is already mapped brings no new map event, so there is nothing to
        // wait for.
        if (!self->m_mapped)
            self->expect([](GeometrySettling& settling) { settling.expect_mapped(); });
        gtk_widget_show(GTK_WIDGET(window));
        return {};
    });
}

Result<void> DesktopWindow::focus()
{
    return on_loop<void>([](GtkWindow* window) -> Result<void> {
        // Also shows a hidden window and restores a minimized one. Success means the request was
        // made; the window manager decides whether focus follows.
        gtk_window_present(window);
        return {};
    });
}

}
