#pragma once

// The two tables the crash test moves between: the file holds the old one
// before each run, and the driver saves the new one. Large enough that a
// save takes long enough for kills to land inside it.

#include "placement/placement_cache.h"

#include <string>

namespace tallygrove::crash {

inline placement::PlacementTable crash_table(int generation)
{
    placement::PlacementTable table;
    for (int label = 0; label < 10000; ++label) {
        table["window-" + std::to_string(label)] = placement::PlacementRecord { static_cast<std::uint32_t>(800 + label),
            600, generation * 100000 + label, -label, generation, label, label % 2 == 0, true, generation == 1, false };
    }
    return table;
}

inline constexpr char const* crash_identifier = "crash";

}
