#include "shell/gtk/x11_geometry.h"

#include <X11/Xatom.h>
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

FrameExtents x11_frame_extents(GdkWindow* window)
{
    FrameExtents extents;
    if (!is_x11(window))
        return extents;
    Display* display = GDK_WINDOW_XDISPLAY(window);
    Atom property = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    Atom type;
    int format;
    unsigned long count, remaining;
    unsigned char* data = nullptr;
    gdk_x11_display_error_trap_push(gdk_window_get_display(window));
    int status = XGetWindowProperty(display, GDK_WINDOW_XID(window), property, 0, 4, False, XA_CARDINAL, &type,
        &format, &count, &remaining, &data);
    gdk_x11_display_error_trap_pop_ignored(gdk_window_get_display(window));
    if (status == Success && type == XA_CARDINAL && format == 32 && count == 4) {
        auto* values = reinterpret_cast<long*>(data);
        extents = { static_cast<std::int32_t>(values[0]), static_cast<std::int32_t>(values[1]),
            static_cast<std::int32_t>(values[2]), static_cast<std::int32_t>(values[3]) };
    }
    if (data != nullptr)
        XFree(data);
    return extents;
}

std::optional<PhysicalPosition> x11_outer_position(GdkWindow* window)
{
    if (!is_x11(window))
        return std::nullopt;
    Display* display = GDK_WINDOW_XDISPLAY(window);
    Window child;
    int root_x, root_y;
    gdk_x11_display_error_trap_push(gdk_window_get_display(window));
    Bool translated = XTranslateCoordinates(display, GDK_WINDOW_XID(window), DefaultRootWindow(display), 0, 0,
        &root_x, &root_y, &child);
    if (gdk_x11_display_error_trap_pop(gdk_window_get_display(window)) != 0 || !translated)
        return std::nullopt;
    auto extents = x11_frame_extents(window);
    return PhysicalPosition { root_x - extents.left, root_y - extents.top };
}

}
