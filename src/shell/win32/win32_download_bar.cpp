#include "shell/win32/win32_download_bar.h"

#include "platform/windows_text.h"
#include "shell/translation.h"
#include "shell/win32/win32_system_handler.h"

#include <algorithm>

namespace tallygrove::shell {
namespace {

constexpr wchar_t bar_class[] = L"TallygroveDownloadBar";
constexpr char bar_name[] = "the download bar";
constexpr int open_control = 1;
constexpr int show_control = 2;
constexpr int close_control = 3;
constexpr UINT_PTR hide_timer = 1;
// Long enough to read the bar and reach for its buttons, as on Linux.
constexpr UINT finished_bar_milliseconds = 12000;

bool inside(HWND bar, HWND window)
{
    return window != nullptr && (window == bar || IsChild(bar, window));
}

}

std::string win32_button_text(std::string_view words)
{
    std::string text;
    bool marked = false;
    for (char c : words) {
        if (c == '&') {
            text += "&&";
        } else if (c == '_' && !marked) {
            text += '&';
            marked = true;
        } else {
            text += c;
        }
    }
    return text;
}

Win32DownloadBar::Win32DownloadBar(HWND parent, std::function<void()> layout_changed)
    : m_parent(parent)
    , m_layout_changed(std::move(layout_changed))
{
}

Win32DownloadBar::~Win32DownloadBar()
{
    destroy_window();
}

void Win32DownloadBar::destroy_window()
{
    if (m_bar == nullptr)
        return;
    SetWindowLongPtrW(m_bar, GWLP_USERDATA, 0);
    DestroyWindow(m_bar);
    m_bar = m_label = m_open = m_show = m_close = nullptr;
    m_font.reset();
    m_file.clear();
}

void Win32DownloadBar::show(DownloadStage stage, std::string const& name, std::filesystem::path const& folder)
{
    // The news replaces what the bar said, buttons and all.
    destroy_window();
    register_bar_class(bar_class, &Win32DownloadBar::procedure);
    m_bar = create_bar_window(bar_class, m_parent, this, bar_name);
    if (m_bar != nullptr) {
        m_label = add_bar_label(m_bar, download_message(stage, name, utf8_path(folder.filename())));
        // The same order as on Linux, on screen and for Tab: the actions, then ×.
        if (stage == DownloadStage::Finished) {
            m_file = folder / wide_from_utf8(name);
            m_open = add_bar_button(m_bar, win32_button_text(tr("_Open")), open_control);
            m_show = add_bar_button(m_bar, win32_button_text(tr("Show in _Folder")), show_control);
        }
        m_close = add_bar_button(m_bar, "\u00d7", close_control);
        m_font = set_bar_font(m_parent, { m_label, m_open, m_show, m_close });
        ShowWindow(m_bar, SW_SHOWNA);
        if (stage == DownloadStage::Finished)
            SetTimer(m_bar, hide_timer, finished_bar_milliseconds, nullptr);
    }
    if (m_layout_changed)
        m_layout_changed();
}

void Win32DownloadBar::hide()
{
    if (m_bar == nullptr)
        return;
    bool keyboard_in_bar = inside(m_bar, GetFocus());
    destroy_window();
    // A bar closed with the keyboard in it leaves the keyboard in the window, not nowhere.
    if (keyboard_in_bar)
        SetFocus(m_parent);
    if (m_layout_changed)
        m_layout_changed();
}

RECT Win32DownloadBar::place(RECT const& client)
{
    if (m_bar == nullptr)
        return client;
    int width = client.right - client.left;
    int high = std::min(bar_height(m_parent), static_cast<int>(client.bottom - client.top));
    SetWindowPos(m_bar, HWND_TOP, client.left, client.bottom - high, width, high, SWP_NOACTIVATE);
    // From the right edge: ×, then the actions before it.
    lay_out_bar(m_parent, m_font.get(), width, high, m_label, { m_close, m_show, m_open });
    RECT rest = client;
    rest.bottom -= high;
    return rest;
}

bool Win32DownloadBar::has_the_user() const
{
    POINT pointer {};
    return inside(m_bar, GetFocus()) || (GetCursorPos(&pointer) && inside(m_bar, WindowFromPoint(pointer)));
}

void Win32DownloadBar::hide_if_left_alone()
{
    // The timer comes round again while the user is in the bar.
    if (!has_the_user())
        hide();
}

void Win32DownloadBar::command(int control)
{
    if (control == open_control && !m_file.empty())
        open_with_its_program(m_file);
    else if (control == show_control && !m_file.empty())
        show_in_its_folder(m_file);
    else if (control == close_control)
        hide();
}

LRESULT CALLBACK Win32DownloadBar::procedure(HWND window, UINT message, WPARAM w, LPARAM l)
{
    auto* self = reinterpret_cast<Win32DownloadBar*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_TIMER && w == hide_timer) {
        if (self != nullptr)
            self->hide_if_left_alone();
        return 0;
    }
    LRESULT result = 0;
    if (handle_bar_message(window, message, w, l, result, bar_name, [](HWND bar, int control) {
            if (auto* owner = reinterpret_cast<Win32DownloadBar*>(GetWindowLongPtrW(bar, GWLP_USERDATA)))
                owner->command(control);
        }))
        return result;
    return DefWindowProcW(window, message, w, l);
}

}
