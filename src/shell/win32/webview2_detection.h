#pragma once

// Whether the Evergreen WebView2 Runtime is installed for this user, by the
// check Microsoft documents for it: the runtime's version, the value "pv"
// under its EdgeUpdate client key, machine-wide (the 32-bit registry view on
// 64-bit Windows) or per user.

#include <optional>
#include <string>
#include <string_view>

namespace tallygrove::shell {

// True for a version the registry may hold for an installed runtime: an
// empty value or "0.0.0.0" is what an uninstall leaves behind.
bool names_installed_runtime(std::wstring_view version);

// The installed runtime's version; nothing when none is installed.
std::optional<std::string> installed_webview2_runtime();

}
