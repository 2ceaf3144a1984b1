#pragma once

// Owners for the Win32 handles the shell holds, so that every handle is given
// back exactly once, on every path. A window handle is the exception that is
// not here: a window is destroyed on the thread that made it, at a moment the
// shell chooses, never by a destructor that may run elsewhere.

#include <memory>
#include <type_traits>
#include <windows.h>

namespace tallygrove::shell {

struct IconRelease {
    void operator()(HICON icon) const { DestroyIcon(icon); }
};
struct GdiObjectRelease {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
struct RegistryKeyRelease {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
struct ScreenDeviceContextRelease {
    void operator()(HDC context) const { ReleaseDC(nullptr, context); }
};

using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconRelease>;
using UniqueBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectRelease>;
using UniqueRegistryKey = std::unique_ptr<std::remove_pointer_t<HKEY>, RegistryKeyRelease>;
using UniqueScreenDeviceContext = std::unique_ptr<std::remove_pointer_t<HDC>, ScreenDeviceContextRelease>;

}
