#pragma once

// The window-state file's accepted form. A file is read whole or not at all:
// any part that is unusable refuses the lot, and the error says which part
// (for tests and diagnostics; nothing shows it to the user).

#include "base/result.h"
#include "placement/placement_cache.h"

#include <string_view>

namespace tallygrove::placement {

// One JSON object of labels, each holding a record as an object with all ten
// keys once (other keys skipped) or as an array of the ten values in field
// order. Sizes are integers 0..4294967295, positions signed 32-bit integers,
// flags true or false. Only white space may surround the value, so a
// byte-order mark is refused. When a label occurs twice the later wins.
[[nodiscard]] Result<PlacementTable> read_placement_file(std::string_view bytes);

}
