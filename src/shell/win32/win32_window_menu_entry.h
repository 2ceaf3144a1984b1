#pragma once

// An entry of ours at the end of a toplevel's window menu (the menu of its
// title bar, Alt+Space), with a separator before it. The toplevel is
// subclassed to hear the entry chosen; the entry and the subclass go with
// this object. Loop thread only.

#include <functional>
#include <string>
#include <windows.h>

namespace tallygrove::shell {

class WindowMenuEntry {
public:
    // `command` is the entry's system command: below 0xF000, with its low
    // four bits clear, as Windows keeps those for itself.
    WindowMenuEntry(HWND toplevel, UINT command, std::wstring const& text, std::function<void()> chosen);
    ~WindowMenuEntry();
    WindowMenuEntry(WindowMenuEntry const&) = delete;
    WindowMenuEntry& operator=(WindowMenuEntry const&) = delete;

private:
    static LRESULT CALLBACK toplevel_message(HWND window, UINT message, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR self);

    HWND m_toplevel;
    UINT m_command;
    std::function<void()> m_chosen;
};

}
