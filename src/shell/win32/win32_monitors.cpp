#include "shell/win32/win32_monitors.h"

#include "platform/windows_error.h"
#include "platform/windows_text.h"

#include <windows.h>

namespace tallygrove::shell {
namespace {

struct Enumeration {
    std::vector<MonitorBounds> bounds;
    std::string failure;
};

BOOL CALLBACK add_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    auto& enumeration = *reinterpret_cast<Enumeration*>(data);
    MONITORINFO info {};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info)) {
        enumeration.failure = last_windows_error("GetMonitorInfoW").message;
        return FALSE;
    }
    RECT const& area = info.rcMonitor;
    enumeration.bounds.push_back({ area.left, area.top, static_cast<std::uint32_t>(area.right - area.left),
        static_cast<std::uint32_t>(area.bottom - area.top) });
    return TRUE;
}

}

Result<std::vector<MonitorBounds>> win32_monitors()
{
    Enumeration enumeration;
    BOOL completed = EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&enumeration));
    if (!enumeration.failure.empty())
        return make_error(enumeration.failure);
    if (!completed)
        return last_windows_error("EnumDisplayMonitors");
    return std::move(enumeration.bounds);
}

}
