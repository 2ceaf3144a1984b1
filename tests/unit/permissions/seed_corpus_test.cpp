// The fuzz target's seeds, through the fuzz target's own checks: every build
// runs them, and together they must reach every kind of verdict, so that the
// fuzzer starts from each path the bridge has.

#include "bridge_request_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace tallygrove::permissions {
namespace {

// Runs the files of the seed folder through the fuzz target's own check and turns the verdict
// under an empty grant and under a permissive grant into short labels. The two sets of labels must
// equal fixed lists, so losing the last seed for a verdict, or reaching a verdict the lists lack,
// fails the test. A second test pins how input text is split into the fields of a request.
std::string read_file(std::filesystem::path const& path)
{
    // Binary mode keeps line feeds and carriage returns as stored; a text-mode translation could
    // shift where the fields split.
    std::ifstream file(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

std::string describe(Verdict const& verdict)
{
    if (std::holds_alternative<Dropped>(verdict))
        return "dropped";
    if (auto const* refusal = std::get_if<Refusal>(&verdict)) {
        // Whatever precedes these two endings is cut off, so seeds refused for different names
        // share one label. Other refusals keep their full text, which the expected set must then
        // match word for word.
        auto const& text = refusal->text;
        if (text.ends_with(" not allowed by ACL"))
            return "refused: not allowed";
        if (text.ends_with(" not found"))
            return "refused: not found";
        return "refused: " + text;
    }
    // What is left must be a Dispatch: std::get throws for any other alternative, so a new kind of
    // verdict needs a branch above.
    return std::get<Dispatch>(verdict).target == Dispatch::Target::ChannelFetch ? "channel fetch" : "operation";
}

TEST(BridgeRequestSeedCorpus, EverySeedKeepsThePropertiesAndTogetherTheyReachEveryVerdict)
{
    std::set<std::string> reached_empty;
    std::set<std::string> reached_permissive;
    std::size_t seeds = 0;
    for (auto const& entry : std::filesystem::directory_iterator(BRIDGE_REQUEST_SEED_FOLDER)) {
        SCOPED_TRACE(entry.path().filename().string());
        auto checked = fuzzing::check_bridge_request(read_file(entry.path()));
        ASSERT_TRUE(checked.ok()) << checked.error().message;
        reached_empty.insert(describe(checked.value().with_empty_grant));
        reached_permissive.insert(describe(checked.value().with_permissive_grant));
        ++seeds;
    }
    EXPECT_GE(seeds, 10u);
    std::set<std::string> const every_refusal { "dropped", "refused: not allowed", "refused: not found",
        "refused: missing Origin header", "refused: Origin header value must be a string",
        "refused: Origin header is not a valid URL", "refused: Command name is longer than 1024 bytes",
        "channel fetch" };
    auto with_operation = every_refusal;
    // An operation is expected with the permissive grant alone; the equality checks also fail if
    // an empty grant lets one through.
    with_operation.insert("operation");
    EXPECT_EQ(reached_empty, every_refusal);
    EXPECT_EQ(reached_permissive, with_operation);
}

// The format the seeds are written in, read back field by field.
TEST(BridgeRequestSeedCorpus, InputsBecomeTheRequestsTheyDescribe)
{
    auto const request = fuzzing::request_from_input("PM\n$KEY\nplugin:window|set_title\nnull\nmain\nside\nview");
    EXPECT_EQ(request.channel, BridgeChannel::Protocol);
    EXPECT_EQ(request.origin.state, OfferedOrigin::State::Missing);
    EXPECT_EQ(request.key.size(), 20u);
    EXPECT_EQ(request.name, "plugin:window|set_title");
    EXPECT_EQ(request.origin.text, "null");
    EXPECT_EQ(request.window_label, "main");
    // The last field takes the rest of the input, line feeds included.
    EXPECT_EQ(request.view_label, "side\nview");

    auto const short_one = fuzzing::request_from_input("xN\nkey");
    EXPECT_EQ(short_one.channel, BridgeChannel::Message);
    EXPECT_EQ(short_one.origin.state, OfferedOrigin::State::NotText);
    EXPECT_EQ(short_one.key, "key");
    EXPECT_TRUE(short_one.name.empty());
    EXPECT_TRUE(short_one.view_label.empty());

    EXPECT_EQ(fuzzing::request_from_input("").origin.state, OfferedOrigin::State::Present);
}

}
}
