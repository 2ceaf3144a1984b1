// The accepted form of the window-state file: every rule, one row each.

#include "placement/placement_file_reader.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace tallygrove;
using namespace tallygrove::placement;

namespace {

using Swaps = std::vector<std::pair<std::string, std::string>>;

// A whole record in object form, with the texts of some fields swapped for
// others; a swapped-in empty text drops the field.
std::string record(Swaps const& swaps = {})
{
    // The values are raw JSON text, so a swap can change a field's type or add further members
    // behind it. fullscreen comes last, which puts such additions at the end of the record.
    Swaps fields { { "width", "800" }, { "height", "600" }, { "x", "10" }, { "y", "20" }, { "prev_x", "1" },
        { "prev_y", "2" }, { "maximized", "false" }, { "visible", "true" }, { "decorated", "true" },
        { "fullscreen", "false" } };
    std::string out = "{";
    // The pair is copied, so changing value leaves the list alone. If two swaps name the same key,
    // the later one wins.
    for (auto [key, value] : fields) {
        for (auto const& [swap_key, swap_value] : swaps) {
            // A swap whose key is not in the list changes nothing, so extra members have to travel
            // inside the value of an existing field.
            if (swap_key == key)
                value = swap_value;
        }
        // Skipping before the comma is written keeps the text valid JSON apart from the absent
        // field.
        if (value.empty())
            continue;
        // More than the opening brace means a member was already written. Testing the length
        // instead of the loop position also works when the first field was dropped.
        if (out.size() > 1)
            out += ",";
        // The value goes in without quotes; a row that wants a JSON string brings its own, as
        // "\"800\"" does.
        out += "\"" + key + "\":" + value;
    }
    return out + "}";
}

// Swaps a single field. With fullscreen and the value false,"extra":1 the record ends in
// "fullscreen":false,"extra":1 and so gains an eleventh member.
std::string record(std::string const& key, std::string const& value) { return record(Swaps { { key, value } }); }

// Puts any text in the place of the record under the label main, so the same helper serves object
// records, array records and values that are no record at all.
std::string file_of(std::string const& member) { return "{\"main\":" + member + "}"; }

// The record that record() without swaps describes. The two must be changed together, since
// accepted rows compare the parsed text with these values. The order is width, height, x, y,
// prev_x, prev_y, maximized, visible, decorated, fullscreen, the same as in the array form.
PlacementRecord plain() { return { 800, 600, 10, 20, 1, 2, false, true, true, false }; }

struct ReaderCase {
    char const* rule;
    // A std::string with an explicit length can hold NUL bytes: std::string("{}\0", 3) keeps the
    // third byte, which a plain C string would lose, turning the row into the accepted "{}".
    std::string text;
    // Empty means the file is refused as a whole.
    std::optional<PlacementTable> accepted;
};

// Unknown keys are skipped and may repeat, but a known key may not, even with an equal value: a
// second "x":10 refuses the file. Repeated labels are allowed and the later wins, yet the earlier
// record must still be usable. One unusable record refuses the whole file. Numbers must be written
// as integers, so 800.0 and 8e2 are refused although their values are whole.
std::vector<ReaderCase> const reader_cases {
    // Accepted.
    { "empty table", "{}", PlacementTable {} },
    { "white space around the value", " \t\r\n{}\r\n\t ", PlacementTable {} },
    { "object record", file_of(record()), PlacementTable { { "main", plain() } } },
    { "array record", file_of("[800,600,10,20,1,2,false,true,true,false]"), PlacementTable { { "main", plain() } } },
    { "keys in any order",
        "{\"main\":{\"fullscreen\":false,\"decorated\":true,\"visible\":true,\"maximized\":false,\"prev_y\":2,"
        "\"prev_x\":1,\"y\":20,\"x\":10,\"height\":600,\"width\":800}}",
        PlacementTable { { "main", plain() } } },
    { "extra scalar key skipped", file_of(record("fullscreen", "false,\"extra\":1")),
        PlacementTable { { "main", plain() } } },
    { "extra key of any kind skipped",
        file_of(record("fullscreen", "false,\"a\":\"s\",\"b\":null,\"c\":1.5e3,\"d\":{\"x\":[{},[]]},\"e\":[1,\"x\"]")),
        PlacementTable { { "main", plain() } } },
    { "extra key repeated", file_of(record("fullscreen", "false,\"extra\":1,\"extra\":2")),
        PlacementTable { { "main", plain() } } },
    { "later of two equal labels wins",
        "{\"main\":" + record("width", "1") + ",\"main\":" + record("width", "2") + "}",
        PlacementTable { { "main", { 2, 600, 10, 20, 1, 2, false, true, true, false } } } },
    { "size limits", file_of(record({ { "width", "4294967295" }, { "height", "0" } })),
        PlacementTable { { "main", { 4294967295u, 0, 10, 20, 1, 2, false, true, true, false } } } },
    { "position limits", file_of("[800,600,-2147483648,2147483647,-2147483648,2147483647,true,false,false,true]"),
        PlacementTable { { "main", { 800, 600, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, true, false, false, true } } } },
    { "minus zero is the integer zero", file_of(record("width", "-0")),
        PlacementTable { { "main", { 0, 600, 10, 20, 1, 2, false, true, true, false } } } },
    { "two labels, both forms", "{\"a\":" + record() + ",\"b\":[800,600,10,20,1,2,false,true,true,false]}",
        PlacementTable { { "a", plain() }, { "b", plain() } } },
    { "unicode label", "{\"fen\\u00eatre\":" + record() + "}", PlacementTable { { "fen\xC3\xAAtre", plain() } } },

    // Refused.
    { "byte-order mark", "\xEF\xBB\xBF{}", std::nullopt },
    { "byte-order mark after white space", " \xEF\xBB\xBF{}", std::nullopt },
    { "empty file", "", std::nullopt },
    { "only white space", " \n", std::nullopt },
    { "top level array", "[]", std::nullopt },
    { "top level null", "null", std::nullopt },
    { "top level number", "5", std::nullopt },
    { "character after the value", "{}x", std::nullopt },
    { "second value after the first", "{}{}", std::nullopt },
    { "NUL after the value", std::string("{}\0", 3), std::nullopt },
    { "NUL and more after the value", std::string("{}\0garbage", 10), std::nullopt },
    { "NUL inside the value", std::string("{\0}", 3), std::nullopt },
    { "comment", "{}/**/", std::nullopt },
    { "unclosed object", "{\"main\":" + record(), std::nullopt },
    { "missing fullscreen", file_of(record("fullscreen", "")),
        std::nullopt },
    { "repeated key", file_of(record("fullscreen", "false,\"x\":10")), std::nullopt },
    { "width above 32 bits", file_of(record("width", "4294967296")), std::nullopt },
    { "negative width", file_of(record("width", "-1")), std::nullopt },
    { "x above signed 32 bits", file_of(record("x", "2147483648")), std::nullopt },
    { "prev_y below signed 32 bits", file_of(record("prev_y", "-2147483649")), std::nullopt },
    { "huge integer", file_of(record("height", "123456789012345678901234567890")), std::nullopt },
    { "fraction", file_of(record("width", "800.0")), std::nullopt },
    { "exponent", file_of(record("width", "8e2")), std::nullopt },
    { "capital exponent", file_of(record("y", "1E0")), std::nullopt },
    { "string number", file_of(record("width", "\"800\"")), std::nullopt },
    { "null field", file_of(record("x", "null")), std::nullopt },
    { "flag as number", file_of(record("maximized", "0")), std::nullopt },
    { "flag as string", file_of(record("visible", "\"true\"")), std::nullopt },
    { "size as flag", file_of(record("height", "true")), std::nullopt },
    { "field as object", file_of(record("width", "{}")), std::nullopt },
    { "field as array", file_of(record("decorated", "[]")), std::nullopt },
    { "array of nine", file_of("[800,600,10,20,1,2,false,true,true]"), std::nullopt },
    { "array of eleven", file_of("[800,600,10,20,1,2,false,true,true,false,1]"), std::nullopt },
    { "array with a nested array", file_of("[800,600,10,20,1,2,false,true,true,[]]"), std::nullopt },
    { "array with a flag out of place", file_of("[800,600,10,20,1,2,false,true,true,0]"), std::nullopt },
    { "array with a fraction", file_of("[800.5,600,10,20,1,2,false,true,true,false]"), std::nullopt },
    { "record as number", file_of("5"), std::nullopt },
    { "record as string", file_of("\"r\""), std::nullopt },
    { "record as null", file_of("null"), std::nullopt },
    { "unusable record after a good one", "{\"a\":" + record() + ",\"b\":" + record("x", "1.5") + "}", std::nullopt },
    { "unusable first of two equal labels", "{\"main\":" + record("x", "\"1\"") + ",\"main\":" + record() + "}",
        std::nullopt },
    { "label not UTF-8", "{\"\xFF\":" + record() + "}", std::nullopt },
};

}

TEST(PlacementFileReader, AcceptsAndRefusesByTheAcceptedForm)
{
    for (auto const& row : reader_cases) {
        SCOPED_TRACE(row.rule);
        auto read = read_placement_file(row.text);
        // An accepted empty table is a set optional holding no records, which differs from
        // nullopt; the row for "{}" therefore takes the path below.
        if (!row.accepted) {
            EXPECT_FALSE(read.ok()) << "accepted: " << row.text;
            continue;
        }
        // A wrongly refused row ends the test here, because there is no value to read. A wrongly
        // accepted row is recorded above and the loop goes on.
        ASSERT_TRUE(read.ok()) << read.error().message << "\n" << row.text;
        EXPECT_EQ(read.value(), *row.accepted);
    }
}

TEST(PlacementFileReader, SaysWhyAFileIsRefused)
{
    // The empty swap drops fullscreen, leaving nine of the ten fields.
    auto missing = read_placement_file(file_of(record("fullscreen", "")));
    ASSERT_FALSE(missing.ok());
    // A fragment is enough: the message has to name the field, while the rest of its wording stays
    // free to change.
    EXPECT_NE(missing.error().message.find("fullscreen"), std::string::npos) << missing.error().message;

    // The record already holds "y":20, so the "y":3 added at the end is the repeat the message
    // must quote.
    auto repeated = read_placement_file(file_of(record("fullscreen", "false,\"y\":3")));
    ASSERT_FALSE(repeated.ok());
    EXPECT_NE(repeated.error().message.find("repeats \"y\""), std::string::npos) << repeated.error().message;
}
