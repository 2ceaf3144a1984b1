#include "shell/win32/win32_window_menu_entry.h"

#include "base/exception_boundary.h"
#include "platform/fatal_exit.h"

#include <commctrl.h>

namespace tallygrove::shell {
namespace {

constexpr UINT_PTR subclass_id = 0x6D65; // "me"

// The separator is found again by the command it carries.
UINT separator_of(UINT command)
{
    return command + 0x10;
}

}

WindowMenuEntry::WindowMenuEntry(HWND toplevel, UINT command, std::wstring const& text, std::function<void()> chosen)
    : m_toplevel(toplevel)
    , m_command(command)
    , m_chosen(std::move(chosen))
{
    HMENU menu = GetSystemMenu(m_toplevel, FALSE);
    if (menu != nullptr) {
        AppendMenuW(menu, MF_SEPARATOR, separator_of(m_command), nullptr);
        AppendMenuW(menu, MF_STRING, m_command, text.c_str());
    }
    SetWindowSubclass(m_toplevel, toplevel_message, subclass_id, reinterpret_cast<DWORD_PTR>(this));
}

WindowMenuEntry::~WindowMenuEntry()
{
    RemoveWindowSubclass(m_toplevel, toplevel_message, subclass_id);
    if (!IsWindow(m_toplevel))
        return;
    if (HMENU menu = GetSystemMenu(m_toplevel, FALSE)) {
        DeleteMenu(menu, m_command, MF_BYCOMMAND);
        DeleteMenu(menu, separator_of(m_command), MF_BYCOMMAND);
    }
}

LRESULT CALLBACK WindowMenuEntry::toplevel_message(HWND window, UINT message, WPARAM w, LPARAM l, UINT_PTR,
    DWORD_PTR data)
{
    // The low four bits of a system command are Windows' own.
    if (message != WM_SYSCOMMAND || (w & 0xFFF0) != reinterpret_cast<WindowMenuEntry*>(data)->m_command)
        return DefSubclassProc(window, message, w, l);
    // What runs may end this object: the function is copied first.
    auto chosen = reinterpret_cast<WindowMenuEntry*>(data)->m_chosen;
    // A window procedure is a C boundary: nothing may unwind out of it.
    if (auto failure = run_guarded([&] { chosen(); }))
        run_guarded([&] { report_failure("the window menu's entry failed", *failure); });
    return 0;
}

}
