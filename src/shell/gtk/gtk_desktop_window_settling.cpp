// The window's own commands, and the window manager's first placement, come
// back from X11 as configure events after the call has returned. They are
// not the user's moves and resizes: while the window has not yet come to
// stand as it was told, its geometry is not reported, and once it stands
// there (or the deadline has passed) what it shows becomes the ground the
// next report is measured from.

#include "glib/glib_callback_guard.h"
#include "shell/gtk/gtk_desktop_window.h"

namespace tallygrove::shell {
namespace {

// A window manager answers in milliseconds; one that clamps a request or
// ignores it never answers as asked, and the window is tracked from here on.
constexpr guint settle_deadline_ms = 3000;

}

void DesktopWindow::expect(std::function<void(GeometrySettling&)> const& expectation)
{
    if (m_window == nullptr)
        return;
    expectation(m_settling);
    if (m_settle_deadline != 0)
        g_source_remove(m_settle_deadline);
    m_settle_deadline = g_timeout_add(settle_deadline_ms, on_settle_deadline, this);
    // A command the window has carried out already (a move to where it
    // stands) brings no event to look at: look once the events that are due
    // have been handled, after the commands that come with this one.
    if (m_settle_check == 0)
        m_settle_check = g_idle_add(on_settle_check, this);
}

void DesktopWindow::when_settled(std::function<void()> then)
{
    if (m_window == nullptr)
        return;
    if (!m_settling.is_settling()) {
        then();
        return;
    }
    m_on_settled = std::move(then);
}

void DesktopWindow::settle_before_going()
{
    if (!m_on_settled)
        return;
    auto then = std::move(m_on_settled);
    m_on_settled = nullptr;
    then();
}

void DesktopWindow::check_settled()
{
    if (m_settling.settled_by(observe()))
        end_settling();
}

void DesktopWindow::end_settling()
{
    stop_settle_sources();
    m_settling.give_up();
    // The window stands where it was put: that is the ground for the next
    // report, not a change in itself.
    if (auto position = outer_position())
        m_last_position = position.value();
    if (auto size = inner_size())
        m_last_size = size.value();
    if (m_on_settled) {
        auto then = std::move(m_on_settled);
        m_on_settled = nullptr;
        then();
    }
}

void DesktopWindow::stop_settle_sources()
{
    if (m_settle_deadline != 0)
        g_source_remove(m_settle_deadline);
    m_settle_deadline = 0;
    if (m_settle_check != 0)
        g_source_remove(m_settle_check);
    m_settle_check = 0;
}

ObservedGeometry DesktopWindow::observe()
{
    ObservedGeometry observed;
    observed.mapped = m_mapped;
    if (auto position = outer_position())
        observed.position = position.value();
    if (auto size = inner_size())
        observed.size = size.value();
    GdkWindow* native = m_window != nullptr ? gtk_widget_get_window(m_window) : nullptr;
    if (native != nullptr) {
        auto state = gdk_window_get_state(native);
        observed.maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
        observed.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    }
    return observed;
}

gboolean DesktopWindow::on_settle_deadline(gpointer data)
{
    auto& self = *static_cast<DesktopWindow*>(data);
    // The source ends with this call; it must not be removed again.
    self.m_settle_deadline = 0;
    guard_callback("ending a window's settling", [&] { self.end_settling(); });
    return G_SOURCE_REMOVE;
}

gboolean DesktopWindow::on_settle_check(gpointer data)
{
    auto& self = *static_cast<DesktopWindow*>(data);
    self.m_settle_check = 0;
    guard_callback("checking a window's settling", [&] {
        if (self.m_settling.is_settling())
            self.check_settled();
    });
    return G_SOURCE_REMOVE;
}

gboolean DesktopWindow::on_map_change(GtkWidget*, GdkEvent* event, gpointer data)
{
    auto& self = *static_cast<DesktopWindow*>(data);
    self.m_mapped = event->type == GDK_MAP;
    guard_callback("handling a map change", [&] {
        if (self.m_settling.is_settling())
            self.check_settled();
    });
    return FALSE;
}

gboolean DesktopWindow::on_window_state(GtkWidget*, GdkEvent*, gpointer data)
{
    auto& self = *static_cast<DesktopWindow*>(data);
    guard_callback("handling a window state change", [&] {
        if (self.m_settling.is_settling())
            self.check_settled();
    });
    return FALSE;
}

}
