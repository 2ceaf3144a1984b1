#pragma once

// The window-state file's written form: the whole table, two spaces of
// indent per level, the ten fields of each record in their fixed order, "{}"
// for an empty table, and no line feed after the final brace.

#include "placement/placement_cache.h"

#include <string>

namespace tallygrove::placement {

std::string write_placement_file(PlacementTable const& records);

}
