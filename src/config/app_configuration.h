#pragma once

#include "config/app_identity.h"
#include "config/app_settings.h"
#include "config/default_window_icon.h"
#include "config/window_definition.h"
#include "permissions/permission_grant.h"

#include <vector>

namespace tallygrove {

// The compiled-in configuration, built once at start and owned by the shell
// from then on.
struct AppConfiguration {
    AppIdentity identity;
    std::vector<WindowDefinition> windows;
    ApplicationSettings application;
    SecuritySettings security;
    BuildSettings build;
    PackagingSettings packaging;
    ExtensionSettings extensions;
    DefaultWindowIcon default_window_icon;
    // Which native operations the pages may call; empty in the program.
    tallygrove::permissions::PermissionGrant permissions;
};

}
