#pragma once

// Exact physical figures of a toplevel, read from the X server. GDK hands out
// logical pixels, which lose a pixel at odd physical sizes when the scale
// factor is above 1.

#include "shell/geometry.h"

#include <optional>

typedef struct _GdkWindow GdkWindow;

namespace tallygrove::shell {

// The client area's size. Empty when the window is not an X11 window or not
// realized yet.
std::optional<PhysicalSize> x11_inner_size(GdkWindow* window);

// The outer frame's top-left corner in root coordinates: the place of the
// window manager's frame, or of the window itself when nobody framed it.
std::optional<PhysicalPosition> x11_outer_position(GdkWindow* window);

// Positions travel in the protocol as 16-bit signed numbers. Sizes are
// 16-bit unsigned there, but the server keeps a window's extent in signed
// 16-bit boxes, so no size above 32767 can be held either.
constexpr CoordinateLimits x11_coordinate_limits()
{
    return CoordinateLimits { -32768, 32767, 1, 32767 };
}

}
