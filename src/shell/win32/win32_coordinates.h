#pragma once

#include "shell/geometry.h"

namespace tallygrove::shell {

// What window positions and sizes can be asked of Windows. The system keeps
// window coordinates in 16-bit signed range in practice (GDI's legacy, and the
// X11 protocol under Wine), and a size of 0 is no window at all.
inline CoordinateLimits win32_coordinate_limits()
{
    return { .least_position = -32768, .greatest_position = 32767, .least_size = 1, .greatest_size = 32767 };
}

}
