#include "engines/webview2/webview2_sdk.h"

#include "platform/windows_error.h"
#include "platform/windows_text.h"

#include <cstdio>

namespace tallygrove::shell {

Error com_error(std::string const& call, HRESULT code)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
    auto text = windows_error_text(static_cast<unsigned long>(code));
    // The system's text ends with the code in decimal; an HRESULT reads better in hex.
    if (auto at = text.rfind(" (os error "); at != std::string::npos)
        text.erase(at);
    return make_error(call + " failed: " + text + " (" + hex + ")");
}

std::string take_engine_string(LPWSTR text)
{
    if (text == nullptr)
        return {};
    std::string result = utf8_from_wide(text);
    CoTaskMemFree(text);
    return result;
}

}
