#pragma once

#include "config/app_identity.h"
#include "config/window_definition.h"
#include "url/url.h"

#include <vector>

namespace tallygrove {

// The compiled-in configuration, built once at start and owned by the shell
// from then on.
struct AppConfiguration {
    AppIdentity identity;
    std::vector<WindowDefinition> windows;
    // Pages under this address are the application's own.
    Url frontend_address;
};

}
