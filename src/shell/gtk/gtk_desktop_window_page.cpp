/*
 * Carries out the page's requests on the loop thread without recording expectations in m_settling,
 * so that the configure events they cause reach the observer unless an earlier command is still
 * settling.
 */
#include "shell/gtk/gtk_desktop_window.h"

namespace tallygrove::shell {

Result<void> DesktopWindow::set_title(std::string const& title)
{
    return on_loop<void>([title](GtkWindow* window) -> Result<void> {
        gtk_window_set_title(window, title.c_str());
        return {};
    });
}

Result<void> DesktopWindow::start_dragging()
{
    return on_loop<void>([](GtkWindow* window) -> Result<void> {
        GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
        // The move drag takes the pointer in root coordinates, so it is measured against the root
        // window.
        GdkWindow* root = gdk_screen_get_root_window(gtk_widget_get_screen(GTK_WIDGET(window)));
        int x = 0, y = 0;
        GdkModifierType buttons {};
        gdk_window_get_device_position(root, pointer, &x, &y, &buttons);
        // A request that arrives after the button came up would start a move
        // that nothing ends.
        if ((buttons & GDK_BUTTON1_MASK) == 0)
            return make_error("the pointer's button is no longer down");
        gtk_window_begin_move_drag(window, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
        return {};
    });
}

Result<void> DesktopWindow::toggle_maximize()
{
    return on_loop<void>([](GtkWindow* window) -> Result<void> {
        // Decided by the state GTK last heard of: two requests in quick succession can both take
        // the same branch.
        if (gtk_window_is_maximized(window))
            gtk_window_unmaximize(window);
        else
            gtk_window_maximize(window);
        return {};
    });
}

}
