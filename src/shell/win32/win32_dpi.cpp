#include "shell/win32/win32_dpi.h"

#include "shell/win32/win32_handles.h"

#include <cmath>

namespace tallygrove::shell {
namespace {

// Windows' own value of DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, which older
// headers lack.
auto const per_monitor_aware_v2 = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4));

template<typename Function>
Function user32_function(char const* name)
{
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr)
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

}

bool use_per_monitor_dpi_awareness()
{
    using SetContext = BOOL(WINAPI*)(HANDLE);
    auto set_context = user32_function<SetContext>("SetProcessDpiAwarenessContext");
    if (set_context != nullptr && set_context(per_monitor_aware_v2))
        return true;
    // Without per-monitor awareness, system awareness still keeps Windows from
    // stretching the window's bitmap, and figures stay physical on the main
    // monitor.
    SetProcessDPIAware();
    return false;
}

UINT dpi_of(HWND window)
{
    using GetDpi = UINT(WINAPI*)(HWND);
    static auto const get_dpi_for_window = user32_function<GetDpi>("GetDpiForWindow");
    if (get_dpi_for_window != nullptr && window != nullptr) {
        if (UINT dpi = get_dpi_for_window(window); dpi != 0)
            return dpi;
    }
    UniqueScreenDeviceContext screen(GetDC(nullptr));
    int dpi = screen ? GetDeviceCaps(screen.get(), LOGPIXELSX) : 0;
    return dpi > 0 ? static_cast<UINT>(dpi) : standard_dpi;
}

RECT outer_rect_for(RECT client, DWORD style, DWORD extended_style, UINT dpi)
{
    using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static auto const adjust_for_dpi = user32_function<AdjustForDpi>("AdjustWindowRectExForDpi");
    RECT outer = client;
    if (adjust_for_dpi == nullptr || !adjust_for_dpi(&outer, style, FALSE, extended_style, dpi)) {
        outer = client;
        AdjustWindowRectEx(&outer, style, FALSE, extended_style);
    }
    return outer;
}

SIZE outer_size_for(HWND window, SIZE client)
{
    auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    auto extended_style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    RECT outer = outer_rect_for({ 0, 0, client.cx, client.cy }, style, extended_style, dpi_of(window));
    return { outer.right - outer.left, outer.bottom - outer.top };
}

int physical_pixels(double logical, UINT dpi)
{
    return static_cast<int>(std::lround(logical * dpi / standard_dpi));
}

}
