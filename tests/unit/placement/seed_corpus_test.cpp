// The fuzz target starts from these files, so each must be a valid one.

#include "placement/placement_file_reader.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

using namespace tallygrove::placement;
using namespace tallygrove::placement::testing;

TEST(PlacementSeedCorpus, EverySeedLoads)
{
    std::size_t seeds = 0;
    for (auto const& entry : std::filesystem::directory_iterator(PLACEMENT_SEED_FOLDER)) {
        SCOPED_TRACE(entry.path().filename().string());
        auto read = read_placement_file(read_file(entry.path()));
        EXPECT_TRUE(read.ok()) << read.error().message;
        ++seeds;
    }
    EXPECT_GE(seeds, 5u);
}
