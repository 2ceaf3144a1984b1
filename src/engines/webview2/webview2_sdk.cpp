#include "engines/webview2/webview2_sdk.h"

#include "platform/windows_text.h"

namespace tallygrove::shell {

std::string take_engine_string(LPWSTR text)
{
    if (text == nullptr)
        return {};
    std::string result = utf8_from_wide(text);
    CoTaskMemFree(text);
    return result;
}

}
