#pragma once

// Per-monitor DPI awareness and the scale of a window. The calls came with
// Windows 10 (1607 and 1703) and are missing from older systems and from some
// Wine versions, so they are looked up at run time; without them the process
// counts as 96 DPI everywhere, which is what such a system shows it anyway.

#include <windows.h>

namespace tallygrove::shell {

inline constexpr UINT standard_dpi = 96;

// Makes the process per-monitor DPI aware (version 2), so that every size and
// position Windows gives and takes is in physical pixels. Call before the
// first window exists. False when the system has no such mode.
bool use_per_monitor_dpi_awareness();

// The DPI of the monitor `window` is on; the system's when it cannot be told.
UINT dpi_of(HWND window);

// The outer rectangle that gives a client area of `client` for a window of
// this style at this DPI.
RECT outer_rect_for(RECT client, DWORD style, DWORD extended_style, UINT dpi);

// The outer size that gives `window`, with the styles it has now and at its
// DPI, a client area of `client`.
SIZE outer_size_for(HWND window, SIZE client);

// A logical figure of the definition in physical pixels at `dpi`.
int physical_pixels(double logical, UINT dpi);

}
