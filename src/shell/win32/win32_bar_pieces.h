#pragma once

// What the bars of ours share on Windows: a child window of the toplevel
// with the system's colours for information, the message font at the
// window's DPI, one height, a line of text at the left and buttons from the
// right edge, and buttons whose action runs once the click is done. Loop
// thread only.

#include "shell/win32/win32_handles.h"

#include <initializer_list>
#include <string>
#include <windows.h>

namespace tallygrove::shell {

using UniqueFont = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectRelease>;

// The message a bar's window gets for a button's action, with the button's
// control id in WPARAM: posted on the click, so that the action may destroy
// the bar, and the button in it.
inline constexpr UINT bar_action_message = WM_APP;

// Registers the window class `name` of a bar, once.
void register_bar_class(wchar_t const* name, WNDPROC procedure);

// A bar's window in `parent`, not shown yet; its user data points at
// `owner`. Null, with a line on standard error, when it cannot be made.
HWND create_bar_window(wchar_t const* class_name, HWND parent, void* owner, char const* what);

// A static text or a push button in `bar`, with `control` as its id.
HWND add_bar_label(HWND bar, std::string const& text);
HWND add_bar_button(HWND bar, std::string const& text, int control);

// The message font at `parent`'s DPI, set on every control of the bar.
UniqueFont set_bar_font(HWND parent, std::initializer_list<HWND> controls);

// A bar's height at `parent`'s DPI.
int bar_height(HWND parent);

// Puts `buttons` at the right edge of a bar of `width` × `height`, the first
// rightmost, and gives `label` what is left at the left.
void lay_out_bar(HWND parent, HFONT font, int width, int height, HWND label, std::initializer_list<HWND> buttons);

// What a bar's window procedure answers for the messages every bar handles
// alike (a button's click, the colours of its text); false for the others.
// `act` runs a button's action, with exceptions kept inside.
bool handle_bar_message(HWND window, UINT message, WPARAM w, LPARAM l, LRESULT& result, char const* what,
    void (*act)(HWND window, int control));

}
