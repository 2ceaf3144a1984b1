// Z85 against ZeroMQ's own example and by round trips, its refusals, and
// the key's comparison.

#include "permissions/bridge_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tallygrove::permissions {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::string_view alphabet = "0123456789abcdefghijklmnopqrstuvwxyz"
                                      "ABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

TEST(Z85, EncodesAndDecodesTheExampleOfItsDefinition)
{
    Bytes const hello { 0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B };
    EXPECT_EQ(z85_encode(hello), "HelloWorld");
    EXPECT_EQ(z85_decode("HelloWorld"), hello);
}

TEST(Z85, EdgesOfTheNumberRange)
{
    EXPECT_EQ(z85_encode(Bytes(4, 0x00)), "00000");
    EXPECT_EQ(z85_encode(Bytes(4, 0xFF)), "%nSc0");
    EXPECT_EQ(z85_decode("%nSc0"), Bytes(4, 0xFF));
    EXPECT_EQ(z85_encode(Bytes {}), "");
    EXPECT_EQ(z85_decode(""), Bytes {});
}

TEST(Z85, RoundTripsRandomBytes)
{
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    for (std::size_t size : { 4u, 8u, 16u, 64u, 400u }) {
        for (int round = 0; round < 50; ++round) {
            Bytes bytes(size);
            std::generate(bytes.begin(), bytes.end(), [&] { return static_cast<std::uint8_t>(byte(random)); });
            auto text = z85_encode(bytes);
            ASSERT_TRUE(text);
            ASSERT_EQ(text->size(), size / 4 * 5);
            EXPECT_TRUE(std::all_of(text->begin(), text->end(),
                [](char c) { return alphabet.find(c) != std::string_view::npos; }))
                << *text;
            EXPECT_EQ(z85_decode(*text), bytes) << *text;
        }
    }
}

TEST(Z85, EncodeRefusesPartialGroups)
{
    for (std::size_t size : { 1u, 2u, 3u, 5u, 15u, 17u })
        EXPECT_FALSE(z85_encode(Bytes(size, 0x41))) << size;
}

TEST(Z85, DecodeRefusesBadText)
{
    std::vector<std::string> const bad {
        "Hell", "HelloWorl", "HelloWorld0", // not whole groups of five
        "Hello World", "Hell\"", "Hell'", "Hell,", "Hell;", "Hell_", "Hell`", "Hell|", "Hell~", "Hell\\",
        std::string("Hell\0", 5), "Hell\x80", "Hell\xFF", // outside the alphabet
        "%nSc1", "%nSd0", "#####", // above 32 bits: the smallest such group, another, the largest
        "00000%nSc1",
    };
    for (auto const& text : bad)
        EXPECT_FALSE(z85_decode(text)) << '"' << text << '"';
}

struct EqualCase {
    std::string left;
    std::string right;
    bool equal;
};

TEST(ConstantTimeEqual, AgreesWithPlainComparison)
{
    std::vector<EqualCase> const cases {
        { "", "", true },
        { "a", "a", true },
        { "a", "b", false },
        { "", "a", false },
        { "abc", "ab", false },
        { "abc", "abd", false },
        { "xbc", "abc", false },
        { "abcdefghij", "abcdefghij", true },
        { std::string("a\0b", 3), std::string("a\0b", 3), true },
        { std::string("a\0b", 3), std::string("a\0c", 3), false },
        { std::string("a\0", 2), "a", false },
        // Differences that cancel out in a sum but not in an OR of XORs.
        { "\x01\x02", "\x02\x01", false },
        { "\x80", "\x00", false },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(constant_time_equal(c.left, c.right), c.equal) << '"' << c.left << "\" vs \"" << c.right << '"';
        EXPECT_EQ(constant_time_equal(c.right, c.left), c.equal) << "reversed";
    }
}

std::array<std::uint8_t, 16> const counting_bytes { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };

TEST(BridgeKey, IsTwentyCharactersOfItsBytes)
{
    auto const key = BridgeKey::from_bytes(counting_bytes);
    EXPECT_EQ(key.text(), "009c61o!#m2NH?C3>iWS");
    EXPECT_EQ(key.text().size(), 20u);
    auto const decoded = z85_decode(key.text());
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(std::equal(decoded->begin(), decoded->end(), counting_bytes.begin(), counting_bytes.end()));
    EXPECT_NE(BridgeKey::from_bytes({}).text(), key.text());
}

TEST(BridgeKey, MatchesOnlyItsOwnText)
{
    auto const key = BridgeKey::from_bytes(counting_bytes);
    EXPECT_TRUE(key.matches(key.text()));
    EXPECT_TRUE(key.matches(std::string(key.text())));

    std::vector<std::string> offers { "", key.text().substr(0, 19), key.text() + "0", key.text() + '\0',
        BridgeKey::from_bytes({}).text() };
    for (std::size_t at : { 0u, 9u, 19u }) {
        auto changed = key.text();
        changed[at] = changed[at] == 'x' ? 'y' : 'x';
        offers.push_back(changed);
    }
    for (auto const& offer : offers)
        EXPECT_FALSE(key.matches(offer)) << '"' << offer << '"';
}

}
}
