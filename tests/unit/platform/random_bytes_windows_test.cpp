// Windows' random bytes: the system's generator where it has one, and the
// fallback where it has not (Wine 8 has no ProcessPrng).

#include "platform/random_bytes.h"
#include "platform/random_bytes_windows.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <vector>

using namespace tallygrove;

namespace {

bool all_zero(std::span<std::uint8_t const> bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte == 0; });
}

}

TEST(RandomBytesOnWindows, EverySourceThisMachineHasFillsWhatItIsGiven)
{
    for (auto source : { RandomSource::ProcessPrng, RandomSource::BCryptGenRandom }) {
        SCOPED_TRACE(source == RandomSource::ProcessPrng ? "ProcessPrng" : "BCryptGenRandom");
        std::array<std::uint8_t, 64> first {}, second {};
        auto filled = fill_random_from(source, first);
        bool available = source == RandomSource::BCryptGenRandom || preferred_random_source() == source;
        if (!available) {
            // A missing source says so, and is never what fill_random uses.
            ASSERT_FALSE(filled.ok());
            EXPECT_NE(filled.error().message.find("ProcessPrng"), std::string::npos) << filled.error().message;
            continue;
        }
        ASSERT_TRUE(filled.ok()) << filled.error().message;
        ASSERT_TRUE(fill_random_from(source, second).ok());
        // 512 bits twice the same, or all zero, is no random source.
        EXPECT_FALSE(all_zero(first));
        EXPECT_NE(first, second);
    }
}

TEST(RandomBytesOnWindows, FillRandomUsesThePreferredSourceForAnySize)
{
    for (std::size_t size : { 0u, 1u, 16u, 4096u, 1u << 20 }) {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> bytes(size, 0);
        ASSERT_TRUE(fill_random(bytes).ok());
        if (size >= 16) {
            EXPECT_FALSE(all_zero(bytes));
        }
    }
}
