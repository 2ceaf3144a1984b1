#include "shell/gtk/gtk_window_setup.h"

#include <cmath>

namespace tallygrove::shell {
namespace {

int logical(double value)
{
    return static_cast<int>(std::lround(value));
}

void apply_size_limits(GtkWindow* window, WindowDefinition const& d)
{
    auto hints = size_limit_hints(d);
    if (hints.mask != 0)
        gtk_window_set_geometry_hints(window, nullptr, &hints.geometry, hints.mask);
}

void restrict_window_functions(GtkWidget* widget, gpointer definition_flags)
{
    auto removed = static_cast<GdkWMFunction>(GPOINTER_TO_INT(definition_flags));
    // With GDK_FUNC_ALL set, the other bits name what the frame must not offer.
    gdk_window_set_functions(gtk_widget_get_window(widget), static_cast<GdkWMFunction>(GDK_FUNC_ALL | removed));
}

void apply_frame_functions(GtkWindow* window, WindowDefinition const& d)
{
    int removed = 0;
    if (!d.maximizable)
        removed |= GDK_FUNC_MAXIMIZE;
    if (!d.minimizable)
        removed |= GDK_FUNC_MINIMIZE;
    if (!d.closable)
        removed |= GDK_FUNC_CLOSE;
    if (removed != 0)
        g_signal_connect(window, "realize", G_CALLBACK(restrict_window_functions), GINT_TO_POINTER(removed));
}

void apply_theme(GtkWindow* window, std::optional<Theme> theme)
{
    if (!theme)
        return;
    g_object_set(gtk_widget_get_settings(GTK_WIDGET(window)), "gtk-application-prefer-dark-theme",
        *theme == Theme::Dark, nullptr);
}

}

GeometryHints size_limit_hints(WindowDefinition const& d)
{
    GeometryHints hints;
    int mask = 0;
    if (d.min_width || d.min_height) {
        // Each bound applies by itself; an absent one leaves that side free.
        hints.geometry.min_width = d.min_width ? logical(*d.min_width) : 1;
        hints.geometry.min_height = d.min_height ? logical(*d.min_height) : 1;
        mask |= GDK_HINT_MIN_SIZE;
    }
    if (d.max_width || d.max_height) {
        hints.geometry.max_width = d.max_width ? logical(*d.max_width) : G_MAXSHORT;
        hints.geometry.max_height = d.max_height ? logical(*d.max_height) : G_MAXSHORT;
        mask |= GDK_HINT_MAX_SIZE;
    }
    hints.mask = static_cast<GdkWindowHints>(mask);
    return hints;
}

void apply_definition(GtkWindow* window, WindowDefinition const& d)
{
    gtk_window_set_title(window, d.title.c_str());
    gtk_window_set_default_size(window, logical(d.width), logical(d.height));
    apply_size_limits(window, d);
    if (d.x && d.y)
        gtk_window_move(window, logical(*d.x), logical(*d.y));
    if (d.center)
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(window, d.resizable);
    gtk_window_set_deletable(window, d.closable);
    gtk_window_set_decorated(window, d.decorations);
    gtk_window_set_accept_focus(window, d.focusable);
    gtk_window_set_focus_on_map(window, d.focus);
    gtk_window_set_keep_above(window, d.always_on_top);
    gtk_window_set_keep_below(window, d.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(window, d.skip_taskbar);
    if (d.visible_on_all_workspaces)
        gtk_window_stick(window);
    apply_frame_functions(window, d);
    apply_theme(window, d.theme);
    if (d.maximized)
        gtk_window_maximize(window);
    if (d.fullscreen)
        gtk_window_fullscreen(window);
}

void present_as_defined(GtkWindow* window, WindowDefinition const& d)
{
    GtkWidget* content = gtk_bin_get_child(GTK_BIN(window));
    if (content != nullptr)
        gtk_widget_show_all(content);
    if (!d.visible)
        return;
    if (d.focus)
        gtk_window_present(window);
    else
        gtk_widget_show(GTK_WIDGET(window));
}

}
