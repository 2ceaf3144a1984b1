// The shell's side of the page bridge over a real registry: what is dropped,
// refused and dispatched, that arguments are read only for a dispatch, and
// that answers from workers reach the page only through the loop.

#include "bridge_fixture.h"

#include <gtest/gtest.h>

using namespace tallygrove;
using namespace tallygrove::shell;
using namespace tallygrove::shell::testing;
using Json = nlohmann::json;

namespace {

struct BridgeUnderTest {
    explicit BridgeUnderTest(permissions::PermissionGrant grant = {})
        : grant(std::move(grant))
        , bridge(test_key(), hosted_rules(), this->grant, operations, loop.access())
    {
        EXPECT_TRUE(register_channel_fetch(operations).ok());
        EXPECT_TRUE(operations
                        .register_operation("ns", "echo", OperationKind::Asynchronous,
                            [this](Json const& arguments, PageCaller const& caller) -> PageAnswer {
                                last_caller = caller;
                                return arguments;
                            })
                        .ok());
    }
    ~BridgeUnderTest() { operations.shut_down(); }

    permissions::GrantCheck grant;
    PageOperationRegistry operations;
    FakeLoop loop;
    PageBridge bridge;
    std::optional<PageCaller> last_caller;
};

TEST(PageBridge, WrongKeysAreDroppedWithoutAnAnswer)
{
    BridgeUnderTest under_test;
    for (std::string key : std::vector<std::string> { "", "HelloWorldHelloWorld", test_key().text() + "x", test_key().text().substr(1) }) {
        AnswerSlot slot;
        EXPECT_EQ(under_test.bridge.handle(message_call(key, "greet"), slot.reply()), BridgeAcceptance::Dropped) << key;
        EXPECT_EQ(slot.calls, 0) << key;
    }
    EXPECT_EQ(under_test.loop.queued(), 0u);
}

TEST(PageBridge, RefusalsAnswerAtOnceOnTheCallingThread)
{
    BridgeUnderTest under_test;
    struct Row {
        std::string name;
        std::string origin;
        std::string text;
    };
    Row const rows[] = {
        { "greet", hosted_origin, "Command greet not found" },
        { "greet", "https://localhost:8444", "Command greet not allowed by ACL" },
        { "plugin:ns|echo", hosted_origin, "Command plugin:ns|echo not allowed by ACL" },
        { "plugin:window", hosted_origin, "Command plugin:window not allowed by ACL" },
    };
    for (auto const& row : rows) {
        AnswerSlot slot;
        EXPECT_EQ(under_test.bridge.handle(message_call(test_key().text(), row.name, row.origin), slot.reply()),
            BridgeAcceptance::Accepted);
        ASSERT_EQ(slot.calls, 1) << row.name;
        EXPECT_EQ(slot.answer->kind, BridgeAnswer::Kind::Refusal);
        EXPECT_EQ(slot.answer->text, row.text);
    }
}

TEST(PageBridge, ArgumentsAreReadOnlyForADispatch)
{
    BridgeUnderTest under_test(grant_for({ "plugin:ns|echo" }));
    AnswerSlot refused;
    // Not JSON, but refused by name first: the refusal never looks at them.
    under_test.bridge.handle(message_call(test_key().text(), "greet", hosted_origin, "{not json"), refused.reply());
    ASSERT_EQ(refused.calls, 1);
    EXPECT_EQ(refused.answer->text, "Command greet not found");

    AnswerSlot dispatched;
    under_test.bridge.handle(message_call(test_key().text(), "plugin:ns|echo", hosted_origin, "{not json"),
        dispatched.reply());
    ASSERT_EQ(dispatched.calls, 1);
    EXPECT_EQ(dispatched.answer->text, "invalid arguments: not a JSON value");
}

TEST(PageBridge, WorkerAnswersComeBackThroughTheLoop)
{
    // The grant is asked by the name as sent; the registry by namespace and operation alone.
    BridgeUnderTest under_test(grant_for({ "plugin:ns|echo|ignored" }));
    AnswerSlot slot;
    under_test.bridge.handle(message_call(test_key().text(), "plugin:ns|echo|ignored", hosted_origin, R"({"a":[1,"two"]})"),
        slot.reply());
    // The operation ran on a worker; nothing reached the page until the loop ran the answer.
    EXPECT_EQ(slot.calls, 0);
    ASSERT_TRUE(under_test.loop.run_one());
    ASSERT_EQ(slot.calls, 1);
    EXPECT_EQ(slot.answer->kind, BridgeAnswer::Kind::Result);
    EXPECT_EQ(Json::parse(slot.answer->text), Json::parse(R"({"a":[1,"two"]})"));
    ASSERT_TRUE(under_test.last_caller);
    EXPECT_EQ(under_test.last_caller->window_label, "main");
    EXPECT_EQ(under_test.last_caller->origin, CallerOrigin::Own);
    EXPECT_EQ(under_test.last_caller->origin_address, hosted_origin);
}

TEST(PageBridge, AnAnswerAfterTheLoopEndedIsDropped)
{
    BridgeUnderTest under_test(grant_for({ "plugin:ns|echo" }));
    under_test.loop.end();
    AnswerSlot slot;
    under_test.bridge.handle(message_call(test_key().text(), "plugin:ns|echo"), slot.reply());
    // The worker's answer found no loop to go to, and nothing else delivered it.
    ASSERT_TRUE(under_test.loop.wait_refused(1));
    under_test.operations.shut_down();
    EXPECT_EQ(under_test.loop.queued(), 0u);
    EXPECT_EQ(slot.calls, 0);
}

TEST(PageBridge, ChannelFetchPassesFromEveryOriginWithoutAGrant)
{
    BridgeUnderTest under_test;
    for (std::string origin : std::vector<std::string> { hosted_origin, "https://elsewhere.example", "null" }) {
        AnswerSlot slot;
        under_test.bridge.handle(message_call(test_key().text(), "plugin:bridge|fetch_channel_data", origin, R"({"id":3})"),
            slot.reply());
        ASSERT_EQ(slot.calls, 1) << origin;
        EXPECT_EQ(slot.answer->text, "channel 3 has no data queued") << origin;
    }
}

TEST(PageBridge, BinaryArgumentsReachTheOperationAsBytes)
{
    BridgeUnderTest under_test(grant_for({ "plugin:ns|echo" }));
    auto call = message_call(test_key().text(), "plugin:ns|echo");
    call.arguments = { BridgeArguments::Form::Binary, std::string("\x01\x02\xff", 3), nullptr };
    AnswerSlot slot;
    under_test.bridge.handle(std::move(call), slot.reply());
    ASSERT_TRUE(under_test.loop.run_one());
    ASSERT_EQ(slot.calls, 1);
    EXPECT_EQ(slot.answer->kind, BridgeAnswer::Kind::Result);
    EXPECT_NE(slot.answer->text.find("bytes"), std::string::npos) << slot.answer->text;
}

}
