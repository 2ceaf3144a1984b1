#include "engines/webview2/webview2_stopped_text.h"

namespace tallygrove::shell {
namespace {

constexpr wchar_t stopped_text[] = L"The page stopped working\r\n\r\n"
                                   L"The part of the program that shows the page ended twice in a row. "
                                   L"Close Tallygrove and start it again.";

}

StoppedText::StoppedText(HWND parent, RECT const& area)
{
    m_window = CreateWindowExW(0, L"STATIC", stopped_text, WS_CHILD | WS_VISIBLE | SS_CENTER, area.left,
        area.top, area.right - area.left, area.bottom - area.top, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

StoppedText::~StoppedText()
{
    if (m_window != nullptr && IsWindow(m_window))
        DestroyWindow(m_window);
}

void StoppedText::fill(RECT const& area)
{
    MoveWindow(m_window, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
}

}
