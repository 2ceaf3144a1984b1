#include "engines/webview2/webview2_loader.h"

#include "platform/windows_error.h"
#include "platform/windows_text.h"

namespace tallygrove::shell {
namespace {

template<typename Function>
Function export_of(HMODULE module, char const* name)
{
    // The loader's exports are looked up by name; their types are the SDK header's.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}

Result<WebView2Loader> WebView2Loader::load()
{
    HMODULE module = LoadLibraryExW(webview2_loader_name, nullptr,
        LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr)
        return last_windows_error("the WebView2 loader " + utf8_from_wide(webview2_loader_name)
            + " cannot be loaded from the program's folder; the installation is incomplete");
    auto version = export_of<VersionFunction>(module, "GetAvailableCoreWebView2BrowserVersionString");
    auto create = export_of<CreateFunction>(module, "CreateCoreWebView2EnvironmentWithOptions");
    if (version == nullptr || create == nullptr)
        return make_error("the WebView2 loader in the program's folder lacks the functions this program calls");
    return WebView2Loader(version, create);
}

std::optional<std::string> WebView2Loader::available_runtime() const
{
    LPWSTR version = nullptr;
    HRESULT result = m_version(nullptr, &version);
    auto text = take_engine_string(version);
    if (FAILED(result) || text.empty())
        return std::nullopt;
    return text;
}

HRESULT WebView2Loader::create_environment(PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed) const
{
    // No folder of a private runtime: the one installed on the system, as
    // Microsoft's rules find it.
    return m_create(nullptr, user_data_folder, options, completed);
}

}
