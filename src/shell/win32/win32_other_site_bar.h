#pragma once

// The bar that names the other site the view shows and offers the way back
// to the application, on Windows: a child window of the toplevel across the
// top of its client area, the view below it. A flow of the application's (a
// sign-in with another provider) may take the view to another site; a user
// who gives up half way must never be stranded there, with no address bar
// and no back gesture. Loop thread only.

#include "shell/win32/win32_bar_pieces.h"

#include <functional>
#include <string>
#include <windows.h>

namespace tallygrove::shell {

struct OtherSiteBarActions {
    // Brings the application back into the view.
    std::function<void()> go_back;
    // Hands the page on screen to the default browser.
    std::function<void(std::string const& address)> open_elsewhere;
    // The bar came or went: the toplevel's area is shared out anew.
    std::function<void()> layout_changed;
};

class Win32OtherSiteBar {
public:
    Win32OtherSiteBar(HWND parent, std::string application_name, OtherSiteBarActions actions);
    ~Win32OtherSiteBar();
    Win32OtherSiteBar(Win32OtherSiteBar const&) = delete;
    Win32OtherSiteBar& operator=(Win32OtherSiteBar const&) = delete;

    // Shows the bar for `site`, whose page at `address` is on screen, or
    // hides it for an empty one.
    void show_site(std::string const& site, std::string const& address = {});

    // Places the bar at the top of `client` while it shows, and returns what
    // is left for the view.
    RECT place(RECT const& client);

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    void create_window();
    void destroy_window();
    void command(int control);

    HWND m_parent;
    std::string m_application_name;
    OtherSiteBarActions m_actions;
    std::string m_site;
    std::string m_address;
    HWND m_bar { nullptr };
    HWND m_label { nullptr };
    HWND m_back { nullptr };
    HWND m_browser { nullptr };
    UniqueFont m_font;
};

}
