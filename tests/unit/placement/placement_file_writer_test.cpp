// The written form, byte for byte.

#include "placement/placement_file_reader.h"
#include "placement/placement_file_writer.h"

#include <gtest/gtest.h>

using namespace tallygrove;
using namespace tallygrove::placement;

namespace {

// Pins the text write_placement_file produces by comparing it with literal record texts that the
// tests join and wrap in braces, then reads written text back with read_placement_file to show
// that the two sides agree. Each record text has a record constant with the same values further
// down, and both must be changed together. The texts end without comma or line feed, so they can
// be joined in either order.
std::string const main_record_text = "  \"main\": {\n"
                                     "    \"width\": 1280,\n"
                                     "    \"height\": 800,\n"
                                     "    \"x\": 320,\n"
                                     "    \"y\": 140,\n"
                                     "    \"prev_x\": 300,\n"
                                     "    \"prev_y\": 120,\n"
                                     "    \"maximized\": false,\n"
                                     "    \"visible\": true,\n"
                                     "    \"decorated\": true,\n"
                                     "    \"fullscreen\": false\n"
                                     "  }";

// Uses the ends of the ranges: a width of 4294967295 would come out as -1 if it were written as
// signed, and the positions reach both signed 32-bit limits.
std::string const side_record_text = "  \"side\": {\n"
                                     "    \"width\": 4294967295,\n"
                                     "    \"height\": 0,\n"
                                     "    \"x\": -2147483648,\n"
                                     "    \"y\": -7,\n"
                                     "    \"prev_x\": -1,\n"
                                     "    \"prev_y\": 2147483647,\n"
                                     "    \"maximized\": true,\n"
                                     "    \"visible\": false,\n"
                                     "    \"decorated\": false,\n"
                                     "    \"fullscreen\": true\n"
                                     "  }";

PlacementRecord const main_record { 1280, 800, 320, 140, 300, 120, false, true, true, false };
PlacementRecord const side_record { 4294967295u, 0, INT32_MIN, -7, -1, INT32_MAX, true, false, false, true };

}

TEST(PlacementFileWriter, WritesAnEmptyTableAsTwoCharacters)
{
    EXPECT_EQ(write_placement_file({}), "{}");
}

TEST(PlacementFileWriter, WritesOneRecordWithTwoSpaceIndentAndNoFinalLineFeed)
{
    EXPECT_EQ(write_placement_file({ { "main", main_record } }), "{\n" + main_record_text + "\n}");
}

TEST(PlacementFileWriter, WritesNegativePositionsAndExtremesAsPlainIntegers)
{
    EXPECT_EQ(write_placement_file({ { "side", side_record } }), "{\n" + side_record_text + "\n}");
}

TEST(PlacementFileWriter, WritesTwoRecordsSeparatedByACommaInEitherOrder)
{
    // The order of labels is not promised, so either arrangement passes; the comma follows the
    // first record with no space before the line feed.
    auto written = write_placement_file({ { "main", main_record }, { "side", side_record } });
    auto main_first = "{\n" + main_record_text + ",\n" + side_record_text + "\n}";
    auto side_first = "{\n" + side_record_text + ",\n" + main_record_text + "\n}";
    EXPECT_TRUE(written == main_first || written == side_first) << written;
}

TEST(PlacementFileWriter, EscapesLabelsAsJsonStrings)
{
    auto written = write_placement_file({ { "a\"b\\c\n\x01", PlacementRecord {} } });
    EXPECT_TRUE(written.starts_with("{\n  \"a\\\"b\\\\c\\n\\u0001\": {\n")) << written;
}

TEST(PlacementFileWriter, WrittenFilesReadBackEqual)
{
    // Covers no records, one record, and several with an empty label and a non-ASCII one, whose
    // UTF-8 bytes must survive both directions.
    PlacementTable tables[] = {
        {},
        { { "main", main_record } },
        { { "main", main_record }, { "side", side_record }, { "", PlacementRecord {} }, { "\xC3\xA9t\xC3\xA9", main_record } },
    };
    for (auto const& table : tables) {
        auto read = read_placement_file(write_placement_file(table));
        ASSERT_TRUE(read.ok()) << read.error().message;
        EXPECT_EQ(read.value(), table);
    }
}
