#pragma once

#include <webkit2/webkit2.h>

namespace tallygrove::shell {

// The engine speaks the user's user-interface languages (GLib's list, which
// follows LANGUAGE, LC_ALL, LC_MESSAGES and LANG) and checks spelling in them.
// With no language set (the C locale) the engine keeps its own default.
// Languages without an installed dictionary are left out by the engine.
void apply_user_languages(WebKitWebContext* context);

}
