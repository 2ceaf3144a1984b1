#pragma once

// The view's settings, as the window's definition gave them, set on the
// engine's settings object one by one. A setting that lives on a newer settings
// interface than the runtime offers is skipped and named in the result, so
// that the view reports it once.

#include "shell/engine.h"
#include "engines/webview2/webview2_sdk.h"

#include <string>
#include <vector>

namespace tallygrove::shell {

struct SettingsOutcome {
    // Names of the settings this runtime cannot take.
    std::vector<std::string> skipped;
};

[[nodiscard]] Result<SettingsOutcome> apply_view_settings(ICoreWebView2Settings* settings,
    ViewSettings const& view);

}
