#pragma once

// The keyed view of every configuration member beside the window list: each
// value under a dotted key, rendered as text, so that a whole configuration
// can be compared against a table and shown when it differs.

#include "config/app_configuration.h"
#include "config/window_settings.h"

#include <vector>

namespace tallygrove {

// Flags render as "on"/"off", absent optionals as "absent", texts quoted,
// lists as "[a, b]"; the icon by its size and byte count.
std::vector<WindowSetting> configuration_settings(AppConfiguration const& configuration);

}
