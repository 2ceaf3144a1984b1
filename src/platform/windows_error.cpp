#include "platform/windows_error.h"

#include "platform/windows_text.h"

#include <cstdio>
#include <windows.h>

namespace tallygrove {

std::string windows_error_text(unsigned long code)
{
    wchar_t* buffer = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer != nullptr ? buffer : L"", length);
    if (buffer != nullptr)
        LocalFree(buffer);
    // The system's messages end with a full stop and a line break.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    std::string line = text.empty() ? std::string("unknown error") : utf8_from_wide(text);
    return line + " (os error " + std::to_string(code) + ")";
}

Error last_windows_error(std::string const& what)
{
    DWORD code = GetLastError();
    return make_error(what + ": " + windows_error_text(code));
}

Error com_error(std::string const& call, long code)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
    auto text = windows_error_text(static_cast<unsigned long>(code));
    // The system's text ends with the code in decimal; an HRESULT reads better in hex.
    if (auto at = text.rfind(" (os error "); at != std::string::npos)
        text.erase(at);
    return make_error(call + " failed: " + text + " (" + hex + ")");
}

}
