#pragma once

#include "base/result.h"
#include "config/app_identity.h"
#include "config/window_definition.h"
#include "shell/engine.h"

namespace tallygrove::shell {

// The engine settings for a window's view, with its profile folder created
// when it does not exist yet. Fails when the start address is not one this
// shell can show or the profile folder cannot be created.
[[nodiscard]] Result<ViewSettings> prepare_view_settings(WindowDefinition const& definition,
    AppIdentity const& identity, Url const& frontend_address);

}
