#include "shell/win32/win32_other_site_bar.h"

#include "shell/translation.h"
#include "shell/win32/win32_bar_pieces.h"

#include <algorithm>

namespace tallygrove::shell {
namespace {

constexpr wchar_t bar_class[] = L"TallygroveOtherSiteBar";
constexpr char bar_name[] = "the bar for another site";
constexpr int back_control = 1;
constexpr int browser_control = 2;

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
    int high = std::min(bar_height(m_parent), static_cast<int>(client.bottom - client.top));
    SetWindowPos(m_bar, HWND_TOP, client.left, client.top, width, high, SWP_NOACTIVATE);
    // The way back is the last, at the right edge, as on Linux.
    lay_out_bar(m_parent, m_font.get(), width, high, m_label, { m_back, m_browser });
    RECT rest = client;
    rest.top += high;
    return rest;
}

void Win32OtherSiteBar::create_window()
{
    register_bar_class(bar_class, &Win32OtherSiteBar::procedure);
    m_bar = create_bar_window(bar_class, m_parent, this, bar_name);
    if (m_bar == nullptr)
        return;
    m_label = add_bar_label(m_bar, fill_in(tr("This page is from %s."), m_site));
    m_browser = add_bar_button(m_bar, tr("Open in Browser"), browser_control);
    m_back = add_bar_button(m_bar, fill_in(tr("Back to %s"), m_application_name), back_control);
    m_font = set_bar_font(m_parent, { m_label, m_browser, m_back });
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

void Win32OtherSiteBar::command(int control)
{
    if (control == back_control && m_actions.go_back)
        m_actions.go_back();
    else if (control == browser_control && m_actions.open_elsewhere && !m_address.empty())
        m_actions.open_elsewhere(m_address);
}

LRESULT CALLBACK Win32OtherSiteBar::procedure(HWND window, UINT message, WPARAM w, LPARAM l)
{
    LRESULT result = 0;
    if (handle_bar_message(window, message, w, l, result, bar_name, [](HWND bar, int control) {
            if (auto* self = reinterpret_cast<Win32OtherSiteBar*>(GetWindowLongPtrW(bar, GWLP_USERDATA)))
                self->command(control);
        }))
        return result;
    return DefWindowProcW(window, message, w, l);
}

}
