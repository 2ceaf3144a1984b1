#include "shell/win32/webview2_detection.h"

#include "shell/win32/win32_handles.h"
#include "platform/windows_error.h"
#include "platform/windows_text.h"

#include <array>
#include <vector>
#include <windows.h>

namespace tallygrove::shell {
namespace {

// The Evergreen runtime's client identifier in EdgeUpdate.
#define TALLYGROVE_WEBVIEW2_CLIENT L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"

struct RuntimeKey {
    HKEY root;
    wchar_t const* path;
};

std::array const runtime_keys {
    RuntimeKey { HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\" TALLYGROVE_WEBVIEW2_CLIENT },
    RuntimeKey { HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\" TALLYGROVE_WEBVIEW2_CLIENT },
};

std::optional<std::wstring> version_value(RuntimeKey const& where)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(where.root, where.path, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
        return std::nullopt;
    UniqueRegistryKey key(opened);
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key.get(), L"pv", nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key.get(), L"pv", nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size)
        != ERROR_SUCCESS)
        return std::nullopt;
    // A REG_SZ value need not end with its terminator; the buffer's extra one does.
    return std::wstring(buffer.data());
}

}

bool names_installed_runtime(std::wstring_view version)
{
    return !version.empty() && version != L"0.0.0.0";
}

std::optional<std::string> installed_webview2_runtime()
{
    for (auto const& where : runtime_keys) {
        auto version = version_value(where);
        if (version && names_installed_runtime(*version))
            return utf8_from_wide(*version);
    }
    return std::nullopt;
}

}
