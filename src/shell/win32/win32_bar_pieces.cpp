#include "shell/win32/win32_bar_pieces.h"

#include "base/exception_boundary.h"
#include "platform/fatal_exit.h"
#include "platform/windows_text.h"
#include "shell/win32/win32_dpi.h"

#include <algorithm>

namespace tallygrove::shell {
namespace {

// In pixels at 96 dots per inch.
constexpr int height_at_standard_dpi = 36;
constexpr int margin = 6;
constexpr int button_padding = 24;

int scaled(int pixels, UINT dpi)
{
    return MulDiv(pixels, static_cast<int>(dpi), static_cast<int>(standard_dpi));
}

int text_width(HWND control, HFONT font)
{
    int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(control, text.data(), length + 1);
    HDC context = GetDC(control);
    HGDIOBJ old = SelectObject(context, font);
    SIZE size {};
    GetTextExtentPoint32W(context, text.c_str(), length, &size);
    SelectObject(context, old);
    ReleaseDC(control, context);
    return size.cx;
}

}

void register_bar_class(wchar_t const* name, WNDPROC procedure)
{
    WNDCLASSEXW existing {};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(GetModuleHandleW(nullptr), name, &existing))
        return;
    WNDCLASSEXW type {};
    type.cbSize = sizeof type;
    type.lpfnWndProc = procedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    type.hbrBackground = GetSysColorBrush(COLOR_INFOBK);
    type.lpszClassName = name;
    RegisterClassExW(&type);
}

HWND create_bar_window(wchar_t const* class_name, HWND parent, void* owner, char const* what)
{
    HWND bar = CreateWindowExW(0, class_name, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, parent,
        nullptr, GetModuleHandleW(nullptr), nullptr);
    if (bar == nullptr) {
        report_failure(std::string(what) + " could not be made", "CreateWindowExW failed");
        return nullptr;
    }
    SetWindowLongPtrW(bar, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    return bar;
}

HWND add_bar_label(HWND bar, std::string const& text)
{
    return CreateWindowExW(0, L"STATIC", wide_from_utf8(text).c_str(),
        WS_CHILD | WS_VISIBLE | SS_LEFT | SS_CENTERIMAGE | SS_ENDELLIPSIS | SS_NOPREFIX, 0, 0, 0, 0, bar, nullptr,
        GetModuleHandleW(nullptr), nullptr);
}

HWND add_bar_button(HWND bar, std::string const& text, int control)
{
    return CreateWindowExW(0, L"BUTTON", wide_from_utf8(text).c_str(),
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, bar,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(control)), GetModuleHandleW(nullptr), nullptr);
}

UniqueFont set_bar_font(HWND parent, std::initializer_list<HWND> controls)
{
    NONCLIENTMETRICSW metrics {};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return nullptr;
    metrics.lfMessageFont.lfHeight = scaled(metrics.lfMessageFont.lfHeight, dpi_of(parent));
    UniqueFont font(CreateFontIndirectW(&metrics.lfMessageFont));
    for (HWND control : controls) {
        if (control != nullptr && font)
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
    }
    return font;
}

int bar_height(HWND parent)
{
    return scaled(height_at_standard_dpi, dpi_of(parent));
}

void lay_out_bar(HWND parent, HFONT font, int width, int height, HWND label, std::initializer_list<HWND> buttons)
{
    UINT dpi = dpi_of(parent);
    int space = scaled(margin, dpi);
    int padding = scaled(button_padding, dpi);
    int button_height = std::max(0, height - 2 * space);
    int right = width - space;
    for (HWND button : buttons) {
        if (button == nullptr)
            continue;
        int button_width = text_width(button, font) + padding;
        right -= button_width;
        MoveWindow(button, right, space, button_width, button_height, TRUE);
        right -= space;
    }
    if (label != nullptr)
        MoveWindow(label, space, space, std::max(0, right - space), button_height, TRUE);
}

bool handle_bar_message(HWND window, UINT message, WPARAM w, LPARAM, LRESULT& result, char const* what,
    void (*act)(HWND window, int control))
{
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(w) == BN_CLICKED)
            PostMessageW(window, bar_action_message, static_cast<WPARAM>(LOWORD(w)), 0);
        result = 0;
        return true;
    case bar_action_message:
        if (auto failure = run_guarded([&] { act(window, static_cast<int>(w)); }))
            run_guarded([&] { report_failure(std::string("a button of ") + what + " failed", *failure); });
        result = 0;
        return true;
    case WM_CTLCOLORSTATIC: {
        auto context = reinterpret_cast<HDC>(w);
        SetBkColor(context, GetSysColor(COLOR_INFOBK));
        SetTextColor(context, GetSysColor(COLOR_INFOTEXT));
        result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_INFOBK));
        return true;
    }
    default:
        return false;
    }
}

}
