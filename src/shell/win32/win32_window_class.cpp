#include "shell/win32/win32_window_class.h"

#include "platform/windows_error.h"
#include "platform/windows_text.h"

namespace tallygrove::shell {

Result<void> register_window_class(wchar_t const* name, WNDPROC procedure, ClassLook look, UINT style)
{
    // No icon of the class's own: every window gets the default icon by
    // WM_SETICON, and the icon group in the resources is Explorer's.
    WNDCLASSEXW window_class {};
    window_class.cbSize = sizeof window_class;
    window_class.style = style;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    if (look == ClassLook::Plain) {
        window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    }
    window_class.lpszClassName = name;
    if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return last_windows_error("RegisterClassExW for " + utf8_from_wide(name));
    return {};
}

}
