#pragma once

// The options the environment is created with. The SDK's own options class
// needs WRL's implements.h, which mingw-w64 lacks, so this is a small COM
// object of ours: it answers ICoreWebView2EnvironmentOptions and, for the
// custom scheme registrations, ICoreWebView2EnvironmentOptions4; any other
// options interface is E_NOINTERFACE, and the loader then keeps its defaults.

#include "engines/webview2/webview2_sdk.h"

#include <string>
#include <vector>

namespace tallygrove::shell {

struct EnvironmentChoices {
    std::wstring browser_arguments;
    // Empty: the engine picks the language itself.
    std::wstring language;
    // Schemes served by the program: secure, with an authority part, and
    // reachable from every origin.
    std::vector<std::wstring> custom_schemes;
};

ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(EnvironmentChoices choices);

}
