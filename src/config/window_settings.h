#pragma once

// The keyed view of a WindowDefinition: each setting under the key the
// configuration schema knows it by, with its value rendered as text. Used to
// compare definitions and to show what a window was built from.

#include "config/window_definition.h"

#include <string>
#include <vector>

namespace tallygrove {

struct WindowSetting {
    std::string key;
    std::string value;

    bool operator==(WindowSetting const&) const = default;
};

// Every setting of `definition`, in the schema's order. Flags render as
// "on"/"off", absent optionals as "absent", texts quoted.
std::vector<WindowSetting> window_settings(WindowDefinition const& definition);

}
