#include "shell/win32/win32_other_site_bar.h"

#include "base/exception_boundary.h"
#include "platform/fatal_exit.h"
#include "platform/windows_text.h"
#include "shell/win32/win32_dpi.h"
#include "shell/translation.h"

#include <algorithm>

namespace tallygrove::shell {
namespace {

constexpr wchar_t bar_class[] = L"TallygroveOtherSiteBar";
constexpr int back_control = 1;
constexpr int browser_control = 2;
// In pixels at 96 dots per inch.
constexpr int bar_height = 36;
constexpr int margin = 6;
constexpr int button_padding = 24;

void register_bar_class(WNDPROC procedure)
{
    static bool const registered = [procedure] {
        WNDCLASSEXW type {};
        type.cbSize = sizeof type;
        type.lpfnWndProc = procedure;
        type.hInstance = GetModuleHandleW(nullptr);
        type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        type.hbrBackground = GetSysColorBrush(COLOR_INFOBK);
        type.lpszClassName = bar_class;
        return RegisterClassExW(&type) != 0;
    }();
    (void)registered;
}

HFONT message_font(UINT dpi)
{
    NONCLIENTMETRICSW metrics {};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return nullptr;
    metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(dpi),
        static_cast<int>(standard_dpi));
    return CreateFontIndirectW(&metrics.lfMessageFont);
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

Win32OtherSiteBar::Win32OtherSiteBar(HWND parent, std::string application_name, OtherSiteBarActions actions)
    : m_parent(parent)
    , m_application_name(std::move(application_name))
    , m_actions(std::move(actions))
{
}

Win32OtherSiteBar::~Win32OtherSiteBar()
{
    destroy_window();
}

void Win32OtherSiteBar::show_site(std::string const& site, std::string const& address)
{
    m_address = address;
    if (site == m_site)
        return;
    m_site = site;
    destroy_window();
    if (!site.empty())
        create_window();
    if (m_actions.layout_changed)
        m_actions.layout_changed();
}

RECT Win32OtherSiteBar::place(RECT const& client)
{
    if (m_bar == nullptr)
        return client;
    int width = client.right - client.left;
    int high = std::min(height(), static_cast<int>(client.bottom - client.top));
    SetWindowPos(m_bar, HWND_TOP, client.left, client.top, width, high, SWP_NOACTIVATE);
    lay_out_controls(width, high);
    RECT rest = client;
    rest.top += high;
    return rest;
}

int Win32OtherSiteBar::height() const
{
    return MulDiv(bar_height, static_cast<int>(dpi_of(m_parent)), static_cast<int>(standard_dpi));
}

void Win32OtherSiteBar::create_window()
{
    register_bar_class(&Win32OtherSiteBar::procedure);
    auto* instance = GetModuleHandleW(nullptr);
    m_bar = CreateWindowExW(0, bar_class, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, m_parent,
        nullptr, instance, nullptr);
    if (m_bar == nullptr) {
        report_failure("the bar for another site could not be made", "CreateWindowExW failed");
        return;
    }
    SetWindowLongPtrW(m_bar, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    auto label = wide_from_utf8(fill_in(tr("This page is from %s."), m_site));
    auto back = wide_from_utf8(fill_in(tr("Back to %s"), m_application_name));
    auto browser = wide_from_utf8(tr("Open in Browser"));
    m_label = CreateWindowExW(0, L"STATIC", label.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_CENTERIMAGE
            | SS_ENDELLIPSIS | SS_NOPREFIX, 0, 0, 0, 0, m_bar, nullptr, instance, nullptr);
    m_browser = CreateWindowExW(0, L"BUTTON", browser.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
        0, 0, 0, 0, m_bar, reinterpret_cast<HMENU>(static_cast<INT_PTR>(browser_control)), instance, nullptr);
    m_back = CreateWindowExW(0, L"BUTTON", back.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0,
        0, 0, m_bar, reinterpret_cast<HMENU>(static_cast<INT_PTR>(back_control)), instance, nullptr);
    m_font.reset(message_font(dpi_of(m_parent)));
    for (HWND control : { m_label, m_browser, m_back }) {
        if (control != nullptr && m_font)
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.get()), FALSE);
    }
    ShowWindow(m_bar, SW_SHOWNA);
}

void Win32OtherSiteBar::destroy_window()
{
    if (m_bar == nullptr)
        return;
    SetWindowLongPtrW(m_bar, GWLP_USERDATA, 0);
    DestroyWindow(m_bar);
    m_bar = m_label = m_back = m_browser = nullptr;
    m_font.reset();
}

void Win32OtherSiteBar::lay_out_controls(int width, int height)
{
    UINT dpi = dpi_of(m_parent);
    int space = MulDiv(margin, static_cast<int>(dpi), static_cast<int>(standard_dpi));
    int padding = MulDiv(button_padding, static_cast<int>(dpi), static_cast<int>(standard_dpi));
    int button_height = std::max(0, height - 2 * space);
    int right = width - space;
    // The way back is the last, at the right edge, as on Linux.
    for (HWND button : { m_back, m_browser }) {
        if (button == nullptr)
            continue;
        int button_width = text_width(button, m_font.get()) + padding;
        right -= button_width;
        MoveWindow(button, right, space, button_width, button_height, TRUE);
        right -= space;
    }
    if (m_label != nullptr)
        MoveWindow(m_label, space, space, std::max(0, right - space), button_height, TRUE);
}

void Win32OtherSiteBar::command(int control)
{
    if (control == back_control && m_actions.go_back)
        m_actions.go_back();
    else if (control == browser_control && m_actions.open_elsewhere && !m_address.empty())
        m_actions.open_elsewhere(m_address);
}

LRESULT CALLBACK Win32OtherSiteBar::procedure(HWND window, UINT message, WPARAM w, LPARAM l)
{
    auto* self = reinterpret_cast<Win32OtherSiteBar*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_COMMAND:
        if (self != nullptr && HIWORD(w) == BN_CLICKED) {
            int control = LOWORD(w);
            // The action may hide the bar, destroying this window: it runs
            // after the button's message is done.
            PostMessageW(window, WM_APP, static_cast<WPARAM>(control), 0);
        }
        return 0;
    case WM_APP:
        if (self != nullptr) {
            if (auto failure = run_guarded([&] { self->command(static_cast<int>(w)); }))
                run_guarded([&] { report_failure("a button of the bar for another site failed", *failure); });
        }
        return 0;
    case WM_CTLCOLORSTATIC: {
        auto context = reinterpret_cast<HDC>(w);
        SetBkColor(context, GetSysColor(COLOR_INFOBK));
        SetTextColor(context, GetSysColor(COLOR_INFOTEXT));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_INFOBK));
    }
    default:
        return DefWindowProcW(window, message, w, l);
    }
}

}
