#pragma once

// Where Windows' random bytes come from. ProcessPrng (Windows 10 and later)
// is the system's own generator and cannot fail; BCryptGenRandom serves
// where it is missing, as under Wine 8.

#include "base/result.h"

#include <cstdint>
#include <span>

namespace tallygrove {

enum class RandomSource {
    ProcessPrng,
    BCryptGenRandom,
};

// The source fill_random() uses on this machine.
RandomSource preferred_random_source();

// Fills `bytes` from that source; an error when it is not on this machine.
[[nodiscard]] Result<void> fill_random_from(RandomSource source, std::span<std::uint8_t> bytes);

}
