// The page operations of "window-state", called through the registry the
// way the page bridge will dispatch them.

#include "fake_window.h"
#include "placement/placement_file_writer.h"
#include "placement/window_state_operations.h"
#include "temporary_folder.h"

#include <future>
#include <gtest/gtest.h>

using namespace tallygrove;
using namespace tallygrove::placement;
using namespace tallygrove::placement::testing;
using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Size 1000x700, position 300,200 and earlier position 250,150. The windows opened with a state of
// their own below use other numbers, so a result shows whether it came from this record or from
// the window.
PlacementRecord const saved { 1000, 700, 300, 200, 250, 150, false, true, true, false };

// Each test starts with the operations registered and one record, for "main", in the memory's
// cache. Nothing is on disk and no window is open until the test itself arranges it.
class WindowStateOperationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(register_window_state_operations(registry, memory, services).ok());
        memory.cache().replace_all({ { "main", saved } });
    }

    // Turns the registry's callback into a plain return value. The callback refers to the local
    // promise, which stays alive because get() blocks until the answer is set. An operation that
    // never answered would hang the test here, and one that answered twice would make set_value
    // throw.
    shell::PageAnswer call(std::string const& operation, Json arguments)
    {
        std::promise<shell::PageAnswer> answered;
        registry.call(shell::PageOperationRegistry::full_name("window-state", operation), std::move(arguments),
            [&](shell::PageAnswer answer) { answered.set_value(std::move(answer)); });
        return answered.get_future().get();
    }

    // Has to match the settings given to the memory below: the roaming folder, then the identifier
    // "id", then the file name.
    fs::path file() const { return folder.path() / "id" / ".window-state.json"; }

    TemporaryFolder folder;
    FakeServices services;
    // Declared after the folder and the services because it uses both: the lambda reads the folder
    // through this, and the services are passed in directly. Members are destroyed in reverse
    // order, so the memory also goes before them.
    PlacementMemory memory { PlacementSettings { ".window-state.json", "id",
                                 [this] { return std::optional(folder.path()); }, PlacementMask::all() },
        services };
    shell::PageOperationRegistry registry;
};

struct MessageCase {
    char const* rule;
    char const* operation;
    // A braced list made up only of pairs that start with a string becomes a JSON object, so { {
    // "flags", 64 } } stands for {"flags":64}. An empty array has to be spelled Json::array().
    Json arguments;
    // The answer's error text; empty for a success answered with null.
    std::string message;
};

}

// The numbers sit on the edges of two separate checks. 63 passes both and gets as far as the
// window lookup, while 64 is the first value with a bit outside the accepted ones. 4294967295
// still fits 32 bits and fails only as a flags value, but 4294967296 is already refused as the
// wrong type. Rows with two mistakes pin down which one is reported.
TEST_F(WindowStateOperationsTest, AnswersWithTheExactMessages)
{
    // Only "main" is open, which is what makes "nope" and "side" unknown labels.
    services.open("main");
    // Every argument's presence and type is checked before any value: a
    // missing or mistyped argument is refused before the operation runs, and
    // the flags value comes before the window lookup.
    MessageCase const cases[] = {
        { "save, flags 64", "save_window_state", { { "flags", 64 } }, "Invalid state flags bits: 64" },
        { "save, largest flags", "save_window_state", { { "flags", 4294967295u } },
            "Invalid state flags bits: 4294967295" },
        { "restore, flags 70 before the unknown label", "restore_state", { { "label", "nope" }, { "flags", 70 } },
            "Invalid state flags bits: 70" },
        { "restore, the missing label before flags 70", "restore_state", { { "flags", 70 } },
            "invalid arguments: label is required" },
        { "restore, the mistyped label before flags 70", "restore_state", { { "label", 5 }, { "flags", 70 } },
            "invalid argument label: expected a string" },
        { "restore, the missing label before mistyped flags", "restore_state", { { "flags", "63" } },
            "invalid arguments: label is required" },
        { "restore, mistyped flags before the unknown label", "restore_state", { { "label", "nope" }, { "flags", -1 } },
            "invalid argument flags: expected an unsigned 32-bit integer" },
        { "restore, flags beyond 32 bits before the unknown label", "restore_state",
            { { "label", "nope" }, { "flags", 4294967296u } },
            "invalid argument flags: expected an unsigned 32-bit integer" },
        { "restore, null arguments: the label is missing", "restore_state", nullptr,
            "invalid arguments: label is required" },
        { "restore, arguments not an object", "restore_state", Json::array(), "invalid arguments: expected an object" },
        { "restore, unknown label", "restore_state", { { "label", "nope" } },
            "Couldn't find window with label: nope" },
        { "restore, unknown label with flags", "restore_state", { { "label", "side" }, { "flags", 63 } },
            "Couldn't find window with label: side" },
        { "restore, missing label", "restore_state", Json::object(), "invalid arguments: label is required" },
        { "restore, label of the wrong kind", "restore_state", { { "label", 5 } },
            "invalid argument label: expected a string" },
        { "save, negative flags", "save_window_state", { { "flags", -1 } },
            "invalid argument flags: expected an unsigned 32-bit integer" },
        { "save, fractional flags", "save_window_state", { { "flags", 1.5 } },
            "invalid argument flags: expected an unsigned 32-bit integer" },
        { "save, flags as text", "save_window_state", { { "flags", "63" } },
            "invalid argument flags: expected an unsigned 32-bit integer" },
        { "save, flags beyond 32 bits", "save_window_state", { { "flags", 4294967296u } },
            "invalid argument flags: expected an unsigned 32-bit integer" },
        { "save, arguments not an object", "save_window_state", Json::array(), "invalid arguments: expected an object" },
        { "save, no flags", "save_window_state", Json::object(), "" },
        { "save, null arguments", "save_window_state", nullptr, "" },
        { "restore, known label", "restore_state", { { "label", "main" }, { "flags", 1 } }, "" },
    };
    for (auto const& row : cases) {
        // Adds the row's rule to any failure message, since the assertions are shared by all rows.
        // A failed ASSERT ends the whole test, so the rows after it are not run.
        SCOPED_TRACE(row.rule);
        auto answer = call(row.operation, row.arguments);
        if (row.message.empty()) {
            ASSERT_TRUE(answer.ok()) << answer.error().message;
            EXPECT_TRUE(answer.value().is_null());
        } else {
            ASSERT_FALSE(answer.ok());
            EXPECT_EQ(answer.error().message, row.message);
        }
    }
}

TEST_F(WindowStateOperationsTest, FilenameIsTheBareName)
{
    auto answer = call("filename", nullptr);
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer.value(), Json(".window-state.json"));
}

// The window is open and its record is cached, so both requests would have something to do if
// their flags were accepted. That makes the missing file and the empty call list meaningful.
TEST_F(WindowStateOperationsTest, RejectedFlagsWriteNothingAndTouchNoWindow)
{
    auto window = services.open("main");
    EXPECT_FALSE(call("save_window_state", { { "flags", 64 } }).ok());
    EXPECT_FALSE(call("restore_state", { { "label", "main" }, { "flags", 70 } }).ok());
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_TRUE(window->calls().empty());
}

// With no bit set nothing is read from the window, so its 800x600 at 10,20 must not show up. The
// cached record is written out as it was.
TEST_F(WindowStateOperationsTest, FlagsZeroRewritesTheFileWithoutRecapturing)
{
    auto window = services.open("main", { { 800, 600 }, { 10, 20 } });
    fs::create_directories(file().parent_path());
    // Starting from content that is no valid record shows that the file is really rewritten, and
    // that its old bytes do not stop the save.
    write_file(file(), "damaged");
    ASSERT_TRUE(call("save_window_state", { { "flags", 0 } }).ok());
    EXPECT_TRUE(window->calls().empty());
    EXPECT_EQ(read_file(file()), write_placement_file({ { "main", saved } }));
}

TEST_F(WindowStateOperationsTest, SaveWithoutFlagsRecapturesEverything)
{
    services.open("main", { { 800, 600 }, { 10, 20 } });
    ASSERT_TRUE(call("save_window_state", Json::object()).ok());
    // The size and position are the window's, 800x600 at 10,20. The earlier position 250,150 does
    // not come from the window and stays as it was in the cached record.
    EXPECT_EQ(read_file(file()),
        write_placement_file({ { "main", { 800, 600, 10, 20, 250, 150, false, true, true, false } } }));
}

TEST_F(WindowStateOperationsTest, RestoreAppliesWithTheMaskAndPassesFailuresOn)
{
    auto window = services.open("main");
    // 3 is the bits 1 and 2 together, which here select position and size and nothing else. The
    // comparison covers the whole list, so it also fixes the order, position before size, and
    // rules out further calls.
    ASSERT_TRUE(call("restore_state", { { "label", "main" }, { "flags", 3 } }).ok());
    EXPECT_EQ(window->calls(), (std::vector<std::string> { "set_outer_position 300,200", "set_inner_size 1000x700" }));

    window->fail_calls_named("set_inner_size");
    // Leaving out the flags still includes the size, so the restore reaches the failing call. The
    // window's own error text has to arrive unchanged.
    auto failed = call("restore_state", { { "label", "main" } });
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message, "fake failure in set_inner_size");
}

TEST_F(WindowStateOperationsTest, SaveReportsUnknownPathToThePage)
{
    // The roaming folder is an empty optional, so there is no place to build the file's path from.
    PlacementMemory homeless(PlacementSettings { ".window-state.json", "id", [] { return std::optional<fs::path>(); },
                                 PlacementMask::all() },
        services);
    // The fixture's registry already has these operations, tied to the fixture's memory, so this
    // memory gets a registry of its own.
    shell::PageOperationRegistry own_registry;
    ASSERT_TRUE(register_window_state_operations(own_registry, homeless, services).ok());
    std::promise<shell::PageAnswer> answered;
    own_registry.call("plugin:window-state|save_window_state", Json::object(),
        [&](shell::PageAnswer answer) { answered.set_value(std::move(answer)); });
    auto answer = answered.get_future().get();
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().message, "unknown path");
}
