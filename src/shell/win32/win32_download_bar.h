#pragma once

// The bar that tells the user what became of a download, on Windows: a
// child window of the toplevel across the foot of its client area, the view
// above it, as on Linux. It says what is downloading, what was saved and
// what failed; a saved file's bar offers "Open" and "Show in Folder", then
// ×, in that order. A saved file's bar goes by itself after 12 seconds,
// unless the keyboard or the pointer is in it. It replaces the engine's own
// download flyout. Loop thread only.

#include "shell/download_news.h"
#include "shell/win32/win32_bar_pieces.h"

#include <filesystem>
#include <functional>
#include <string>
#include <windows.h>

namespace tallygrove::shell {

// A button's words as Win32 marks its access key: GTK's "_Open" becomes
// "&Open", and an "&" of the words themselves "&&".
std::string win32_button_text(std::string_view words);

class Win32DownloadBar {
public:
    // `layout_changed` runs when the bar comes or goes: the toplevel's area
    // is shared out anew.
    Win32DownloadBar(HWND parent, std::function<void()> layout_changed);
    ~Win32DownloadBar();
    Win32DownloadBar(Win32DownloadBar const&) = delete;
    Win32DownloadBar& operator=(Win32DownloadBar const&) = delete;

    // Shows the news of the download of `name` (UTF-8), whose file is or
    // would have been in `folder`, in place of earlier news.
    void show(DownloadStage stage, std::string const& name, std::filesystem::path const& folder);
    void hide();

    // Places the bar at the foot of `client` while it shows, and returns
    // what is left for the view.
    RECT place(RECT const& client);

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    void destroy_window();
    void command(int control);
    void hide_if_left_alone();
    bool has_the_user() const;

    HWND m_parent;
    std::function<void()> m_layout_changed;
    // The saved file the buttons act on; empty while none is shown.
    std::filesystem::path m_file;
    HWND m_bar { nullptr };
    HWND m_label { nullptr };
    HWND m_open { nullptr };
    HWND m_show { nullptr };
    HWND m_close { nullptr };
    UniqueFont m_font;
};

}
