#include "shell/gtk/x11_geometry.h"

#include <gdk/gdkx.h>

namespace tallygrove::shell {
namespace {

bool is_x11(GdkWindow* window)
{
    return window != nullptr && GDK_IS_X11_WINDOW(window);
}

}

std::optional<PhysicalSize> x11_inner_size(GdkWindow* window)
{
    if (!is_x11(window))
        return std::nullopt;
    Display* display = GDK_WINDOW_XDISPLAY(window);
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    gdk_x11_display_error_trap_push(gdk_window_get_display(window));
    Status status = XGetGeometry(display, GDK_WINDOW_XID(window), &root, &x, &y, &width, &height, &border, &depth);
    if (gdk_x11_display_error_trap_pop(gdk_window_get_display(window)) != 0 || status == 0)
        return std::nullopt;
    return PhysicalSize { width, height };
}

std::optional<PhysicalPosition> x11_outer_position(GdkWindow* window)
{
    if (!is_x11(window))
        return std::nullopt;
    // A reparenting window manager's frame is the outer frame itself, and its
    // place is one figure. The client's origin less _NET_FRAME_EXTENTS is two,
    // which the window manager changes one after the other (as it maximizes,
    // say), and read between the two it is a place the window never stood.
    Display* display = GDK_WINDOW_XDISPLAY(window);
    GdkDisplay* gdk_display = gdk_window_get_display(window);
    Window outermost = GDK_WINDOW_XID(window);
    gdk_x11_display_error_trap_push(gdk_display);
    for (;;) {
        Window root, parent;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, outermost, &root, &parent, &children, &count) == 0)
            break;
        if (children != nullptr)
            XFree(children);
        if (parent == root || parent == None)
            break;
        outermost = parent;
    }
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    Status status = XGetGeometry(display, outermost, &root, &x, &y, &width, &height, &border, &depth);
    if (gdk_x11_display_error_trap_pop(gdk_display) != 0 || status == 0)
        return std::nullopt;
    return PhysicalPosition { x, y };
}

}
