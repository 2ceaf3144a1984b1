// The strict JSON reader the URL data test depends on: if it mis-decoded
// escapes, the data test would compare against the wrong strings.

#include "support/json_value.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace tallygrove::test {
namespace {

struct DecodedString {
    std::string_view json;
    std::string_view utf8;
};

void PrintTo(DecodedString const& value, std::ostream* out) { *out << value.json; }

class JsonStringDecoding : public ::testing::TestWithParam<DecodedString> { };

TEST_P(JsonStringDecoding, DecodesToUtf8)
{
    auto value = JsonValue::parse(GetParam().json);
    ASSERT_TRUE(value) << value.error().message;
    ASSERT_TRUE(value.value().is_string());
    EXPECT_EQ(value.value().as_string(), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Escapes, JsonStringDecoding,
    ::testing::Values(DecodedString { R"("plain")", "plain" },
        DecodedString { R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t" },
        DecodedString { R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC" },
        DecodedString { R"("\u0000")", std::string_view("\0", 1) },
        DecodedString { R"("\ud83d\ude00")", "\xF0\x9F\x98\x80" },
        DecodedString { R"("\ud800x")", "\xEF\xBF\xBDx" },
        DecodedString { R"("\udc00\ud800")", "\xEF\xBF\xBD\xEF\xBF\xBD" },
        DecodedString { R"("\ud800\u0041")", "\xEF\xBF\xBD" "A" },
        DecodedString { "\"\xC3\xA9\"", "\xC3\xA9" }));

class JsonRejects : public ::testing::TestWithParam<std::string_view> { };

TEST_P(JsonRejects, MalformedDocument)
{
    EXPECT_FALSE(JsonValue::parse(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Strictness, JsonRejects,
    ::testing::Values("", "[1,]", "{\"a\":1,}", "01", "1.", ".5", "-", "1e", "+1", "tru", "nul",
        "\"unterminated", "\"tab\there\"", "\"\\x\"", "\"\\u12\"", "\"\\u12G4\"", "{a:1}",
        "{\"a\" 1}", "{\"a\":1,\"a\":2}", "[1 2]", "[] []", "\"\xC3\"", "\"\xED\xA0\x80\"", "NaN"));

TEST(JsonValue, LimitsNestingDepth)
{
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(JsonValue::parse(nested(200)));
    EXPECT_FALSE(JsonValue::parse(nested(300)));
}

TEST(JsonValue, ReadsStructuresAndScalars)
{
    auto value = JsonValue::parse(R"( {"list": [true, false, null, -1.5e2, 0], "name": "x", "empty": {}} )");
    ASSERT_TRUE(value) << value.error().message;
    auto const& root = value.value();
    ASSERT_TRUE(root.is_object());
    EXPECT_EQ(root.keys(), (std::vector<std::string> { "list", "name", "empty" }));

    auto const* list = root.find("list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->items().size(), 5u);
    EXPECT_TRUE(list->items()[0].as_boolean());
    EXPECT_EQ(list->items()[1].kind(), JsonValue::Kind::Boolean);
    EXPECT_FALSE(list->items()[1].as_boolean());
    EXPECT_TRUE(list->items()[2].is_null());
    EXPECT_DOUBLE_EQ(list->items()[3].as_number(), -150.0);
    EXPECT_EQ(list->items()[4].kind(), JsonValue::Kind::Number);

    EXPECT_EQ(root.find("name")->as_string(), "x");
    EXPECT_TRUE(root.find("empty")->is_object());
    EXPECT_TRUE(root.find("empty")->items().empty());
    EXPECT_EQ(root.find("missing"), nullptr);
    EXPECT_EQ(list->find("list"), nullptr);
}

}
}
