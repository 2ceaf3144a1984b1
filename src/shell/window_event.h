#pragma once

#include "shell/geometry.h"

#include <variant>

namespace tallygrove::shell {

struct CloseRequested { };
// The outer position changed.
struct Moved {
    PhysicalPosition position;
};
// The inner size changed.
struct Resized {
    PhysicalSize size;
};

using WindowEvent = std::variant<CloseRequested, Moved, Resized>;

}
