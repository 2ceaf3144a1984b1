#pragma once

#include "base/result.h"

#include <cstdint>
#include <span>

namespace tallygrove {

// Fills `bytes` from the kernel's random source, waiting for it to be seeded
// if the machine has only just started.
[[nodiscard]] Result<void> fill_random(std::span<std::uint8_t> bytes);

}
