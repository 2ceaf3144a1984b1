#pragma once

// What takes the view's place once its browser process has exited twice:
// our text in a plain window, since no engine is left to show a page.

#include <windows.h>

namespace tallygrove::shell {

class StoppedText {
public:
    StoppedText(HWND parent, RECT const& area);
    ~StoppedText();
    StoppedText(StoppedText const&) = delete;
    StoppedText& operator=(StoppedText const&) = delete;
    void fill(RECT const& area);

private:
    HWND m_window { nullptr };
};

}
