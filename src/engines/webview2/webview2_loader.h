#pragma once

// Microsoft's WebView2 loader, WebView2Loader.dll, taken from the program's
// own folder and nowhere else: a DLL of that name in the working folder or
// on PATH is never loaded. It is loaded at run time rather than imported,
// so that a missing DLL is our one line and 101, not Windows' own box, and
// so that Windows' loader never searches for it beyond our folder.

#include "engines/webview2/webview2_sdk.h"

#include <optional>
#include <string>

namespace tallygrove::shell {

inline constexpr wchar_t webview2_loader_name[] = L"WebView2Loader.dll";

class WebView2Loader {
public:
    // Fails when the DLL is missing beside the program or lacks an export.
    [[nodiscard]] static Result<WebView2Loader> load();

    // The version of the runtime the loader would create an environment
    // with; nothing when none is available to this user.
    std::optional<std::string> available_runtime() const;

    HRESULT create_environment(PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
        ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed) const;

private:
    using VersionFunction = decltype(&GetAvailableCoreWebView2BrowserVersionString);
    using CreateFunction = decltype(&CreateCoreWebView2EnvironmentWithOptions);
    WebView2Loader(VersionFunction version, CreateFunction create)
        : m_version(version)
        , m_create(create)
    {
    }
    // The module stays loaded until the process ends: the engine's objects
    // may call into it for as long as they live.
    VersionFunction m_version;
    CreateFunction m_create;
};

}
