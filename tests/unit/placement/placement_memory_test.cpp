// The load step, the window-created hook, tracking and the save step.

#include "fake_window.h"
#include "placement/placement_file_reader.h"
#include "placement/placement_file_writer.h"
#include "placement/placement_memory.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

using namespace tallygrove;
using namespace tallygrove::placement;
using namespace tallygrove::placement::testing;
namespace fs = std::filesystem;
using shell::CloseRequested;
using shell::Moved;
using shell::Resized;

namespace {

using Calls = std::vector<std::string>;

// The stored record many of these tests start from. Its six numbers all differ, so a value that
// ends up in the wrong field shows in the comparison.
PlacementRecord const saved { 1000, 700, 300, 200, 250, 150, false, true, true, false };

// Gives each test its own temporary folder, fake window services and a PlacementMemory working on
// both. Tests put records in through store() and load(), or directly into the cache, then send
// events or save, and look at the cache or at the file on disk.
class PlacementMemoryTest : public ::testing::Test {
protected:
    PlacementSettings settings_in(std::optional<fs::path> roaming)
    {
        PlacementSettings settings;
        settings.identifier = "com.quorvex.tallygrove";
        // Captured by value because the function is kept in the settings after this call returns.
        // An empty optional stands for a roaming folder that cannot be found.
        settings.roaming_folder = [roaming] { return roaming; };
        return settings;
    }

    // Has to match the path PlacementMemory builds from the roaming folder and the identifier, or
    // the tests would prepare and read a file it does not use.
    fs::path file() const { return folder.path() / "com.quorvex.tallygrove" / ".window-state.json"; }

    // Uses the real writer, so the file is in the accepted form; the folder must exist before the
    // file can be written.
    void store(PlacementTable const& records)
    {
        fs::create_directories(file().parent_path());
        write_file(file(), write_placement_file(records));
    }

    // Members are initialised in this order, and memory is built from the other two, so it must
    // stay last.
    TemporaryFolder folder;
    FakeServices services;
    PlacementMemory memory { settings_in(folder.path()), services };
};

}

TEST_F(PlacementMemoryTest, LoadsAUsableFile)
{
    // No window is open under either label: loading keeps such records too.
    store({ { "main", saved }, { "gone", PlacementRecord {} } });
    memory.load();
    EXPECT_EQ(memory.cache().snapshot(), (PlacementTable { { "main", saved }, { "gone", PlacementRecord {} } }));
}

TEST_F(PlacementMemoryTest, StartsEmptyAndTouchesNothingWhenTheFileCannotBeUsed)
{
    struct LoadCase {
        char const* rule;
        std::optional<std::string> file_bytes;
    } const cases[] = {
        { "no file, no folder", std::nullopt },
        { "damaged file", std::string("{\"main\": [1,2,3]}") },
        { "trailing character", write_placement_file({ { "main", saved } }) + "x" },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.rule);
        // Clears what the previous row left, so the row without a file also starts without the
        // folder.
        fs::remove_all(file().parent_path());
        if (row.file_bytes)
            store({}), write_file(file(), *row.file_bytes);
        // A leftover record shows that a failed load empties the cache rather than leaving it as
        // it was.
        memory.cache().replace_all({ { "stale", saved } });
        memory.load();
        EXPECT_TRUE(memory.cache().snapshot().empty());
        // Loading must not repair, delete or create anything: a damaged file keeps its bytes, and
        // a missing folder stays missing.
        if (row.file_bytes)
            EXPECT_EQ(read_file(file()), *row.file_bytes);
        else
            EXPECT_FALSE(fs::exists(file().parent_path()));
    }
}

TEST_F(PlacementMemoryTest, UnknownRoamingFolderLoadsNothingAndSavesNothing)
{
    PlacementMemory homeless(settings_in(std::nullopt), services);
    services.open("main");
    homeless.load();
    EXPECT_TRUE(homeless.cache().snapshot().empty());
    // With a record in the cache and a window open there is something to save, so the failure
    // comes from the unknown folder.
    homeless.cache().replace_all({ { "main", saved } });
    auto result = homeless.save(PlacementMask::all());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "unknown path");
    EXPECT_TRUE(names_in(folder.path()).empty());
}

TEST_F(PlacementMemoryTest, WindowCreatedRestoresEnsuresARecordAndThenTracks)
{
    auto window = services.open("main");
    window->fail_calls_named("inner_size");
    memory.on_window_created(*window);
    // The first capture failed, yet the label has its (empty) record now.
    EXPECT_EQ(memory.cache().find("main"), PlacementRecord {});
    // The event is accepted because on_window_created started tracking the window in spite of the
    // failed capture.
    memory.on_window_event(*window, Moved { { 7, 8 } });
    EXPECT_EQ(memory.cache().find("main")->x, 7);
}

TEST_F(PlacementMemoryTest, EventsOfWindowsNotYetTrackedAreIgnored)
{
    memory.cache().replace_all({ { "main", saved } });
    // Opened in the services but not passed to on_window_created, which is what starts tracking.
    // The empty call list below shows that the window is not even queried.
    auto window = services.open("main");
    memory.on_window_event(*window, Moved { { 7, 8 } });
    memory.on_window_event(*window, Resized { { 9, 9 } });
    memory.on_window_event(*window, CloseRequested {});
    EXPECT_EQ(memory.cache().find("main"), saved);
    EXPECT_TRUE(window->calls().empty());
}

TEST_F(PlacementMemoryTest, TracksMovesAndResizesByTheRules)
{
    // A move shifts the old position into prev_x and prev_y: from 300,200 to -5,6 leaves 300,200
    // there and discards 250,150. A resize changes width and height alone. Moves are dropped while
    // minimized, resizes while minimized or maximized, and a query that fails counts as a no, so
    // the event is recorded. The flags in the record stay as stored, even for a maximized or
    // fullscreen window.
    struct TrackCase {
        char const* rule;
        FakeWindowState state;
        std::string failing_call;
        shell::WindowEvent event;
        PlacementRecord after;
    } const cases[] = {
        { "move", {}, "", Moved { { -5, 6 } }, { 1000, 700, -5, 6, 300, 200, false, true, true, false } },
        { "move while minimized is dropped", { .minimized = true }, "", Moved { { -5, 6 } }, saved },
        { "move while maximized is recorded", { .maximized = true }, "", Moved { { 0, 0 } },
            { 1000, 700, 0, 0, 300, 200, false, true, true, false } },
        { "move with a failing minimized query", { .minimized = true }, "is_minimized", Moved { { 1, 2 } },
            { 1000, 700, 1, 2, 300, 200, false, true, true, false } },
        { "resize", {}, "", Resized { { 640, 480 } }, { 640, 480, 300, 200, 250, 150, false, true, true, false } },
        { "resize to zero is recorded", {}, "", Resized { { 0, 0 } },
            { 0, 0, 300, 200, 250, 150, false, true, true, false } },
        { "resize while maximized is dropped", { .maximized = true }, "", Resized { { 640, 480 } }, saved },
        { "resize while minimized is dropped", { .minimized = true }, "", Resized { { 640, 480 } }, saved },
        { "resize with a failing maximized query", { .maximized = true }, "is_maximized", Resized { { 64, 48 } },
            { 64, 48, 300, 200, 250, 150, false, true, true, false } },
        { "resize of a fullscreen window", { .fullscreen = true }, "", Resized { { 3840, 2160 } },
            { 3840, 2160, 300, 200, 250, 150, false, true, true, false } },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.rule);
        // A new memory for each row, so that no tracking carries over from the window of the row
        // before.
        PlacementMemory tracking(settings_in(folder.path()), services);
        auto window = services.open("main", row.state);
        tracking.on_window_created(*window);
        // Must follow on_window_created, which may store a capture of its own; the failure is
        // armed after that, so it affects the event and not the creation.
        tracking.cache().replace_all({ { "main", saved } });
        window->fail_calls_named(row.failing_call);
        tracking.on_window_event(*window, row.event);
        EXPECT_EQ(tracking.cache().find("main"), row.after);
        // Frees the label for the window the next row opens.
        services.close("main");
    }
}

TEST_F(PlacementMemoryTest, MovesAndResizesDuringARestoreAreDropped)
{
    auto window = services.open("main");
    memory.on_window_created(*window);
    memory.cache().replace_all({ { "main", saved } });
    {
        // The guard is held until the end of this block. The check comes after its release, so it
        // also shows that the events were dropped and not merely put off.
        auto held = memory.restore_guard().hold();
        memory.on_window_event(*window, Moved { { 1, 1 } });
        memory.on_window_event(*window, Resized { { 2, 2 } });
    }
    EXPECT_EQ(memory.cache().find("main"), saved);
}

TEST_F(PlacementMemoryTest, MinimizedAtCloseKeepsSizeAndPosition)
{
    auto window = services.open("main");
    memory.on_window_created(*window);
    memory.cache().replace_all({ { "main", saved } });
    // Minimized, hidden and undecorated, with a size and position unlike the stored ones. Closing
    // takes over the visible and decorated flags but leaves the geometry alone.
    window->set_state({ { 10, 10 }, { 1, 1 }, false, true, false, false, false });
    memory.on_window_event(*window, CloseRequested {});
    EXPECT_EQ(memory.cache().find("main"), (PlacementRecord { 1000, 700, 300, 200, 250, 150, false, false, false, false }));
}

TEST_F(PlacementMemoryTest, MaximizedAtExitKeepsTheLastRestingPlacement)
{
    auto window = services.open("main", { { 1280, 800 }, { 100, 50 } });
    memory.on_window_created(*window);
    // Creation captured 1280x800 at 100,50. This move makes the position 400,300 with 100,50 as
    // the previous one, and the resize sets 1500x900.
    memory.on_window_event(*window, Moved { { 400, 300 } });
    memory.on_window_event(*window, Resized { { 1500, 900 } });
    // Maximizing: the shell reports a move to the corner and a resize.
    window->set_state({ { 1920, 1040 }, { 0, 0 }, true });
    // The move to the corner is recorded and pushes 400,300 into the previous position, while the
    // resize is dropped because the window is maximized. That keeps 1500x900 and 400,300 as the
    // resting placement to return to.
    memory.on_window_event(*window, Moved { { 0, 0 } });
    memory.on_window_event(*window, Resized { { 1920, 1040 } });
    // The maximized flag in the file comes from the capture made here, since moves and resizes do
    // not write it.
    ASSERT_TRUE(memory.save(PlacementMask::all()).ok());
    EXPECT_EQ(read_file(file()), write_placement_file({ { "main", { 1500, 900, 0, 0, 400, 300, true, true, true, false } } }));
}

TEST_F(PlacementMemoryTest, SaveRecapturesOpenWindowsAndKeepsOthersAsTheyStood)
{
    PlacementRecord closed { 1, 2, 3, 4, 5, 6, true, false, false, true };
    store({ { "closed", closed }, { "main", saved } });
    memory.load();
    // This window was not announced through on_window_created, yet the save captures it: open
    // windows are found through the services. Size and position are replaced, and the previous
    // position 250,150 stays as loaded.
    services.open("main", { { 800, 600 }, { 10, 20 } });
    ASSERT_TRUE(memory.save(PlacementMask::all()).ok());
    PlacementTable expected { { "closed", closed }, { "main", { 800, 600, 10, 20, 250, 150, false, true, true, false } } };
    // The order of the labels is not fixed: compare what the file holds.
    auto written = read_placement_file(read_file(file()));
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written.value(), expected);
    // No temporary file may remain beside the state file.
    EXPECT_EQ(names_in(file().parent_path()), std::set<std::string> { ".window-state.json" });
}

TEST_F(PlacementMemoryTest, ASaveWhoseCaptureFailsWritesNothingButKeepsEarlierCaptures)
{
    store({ { "a", saved }, { "b", saved } });
    memory.load();
    auto before = read_file(file());
    auto first = services.open("a", { { 800, 600 }, { 10, 20 } });
    auto second = services.open("b", { { 640, 480 }, { 30, 40 } });
    // The size of b can still be read and the position cannot, so its record ends half updated:
    // width 640 from the window, x 300 from the file.
    second->fail_calls_named("outer_position");
    auto result = memory.save(PlacementMask::all());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "fake failure in outer_position");
    // The file changes only after the captures have succeeded, so it still holds both loaded
    // records.
    EXPECT_EQ(read_file(file()), before);
    EXPECT_EQ(memory.cache().find("a")->width, 800u);
    // The failing window's fields read before the failure are kept too.
    EXPECT_EQ(memory.cache().find("b")->width, 640u);
    EXPECT_EQ(memory.cache().find("b")->x, 300);
}

TEST_F(PlacementMemoryTest, AFolderThatCannotBeMadeEndsTheSaveWithTheSystemsText)
{
    // A plain file under the folder's name makes creating the folder fail. The error has to name
    // it, and the file must be left as it was.
    write_file(folder.path() / "com.quorvex.tallygrove", "a file where the folder should be");
    memory.cache().replace_all({ { "main", saved } });
    auto result = memory.save(PlacementMask::all());
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().message.find("com.quorvex.tallygrove"), std::string::npos) << result.error().message;
    EXPECT_EQ(read_file(folder.path() / "com.quorvex.tallygrove"), "a file where the folder should be");
}

TEST_F(PlacementMemoryTest, SaveWithMaskZeroWritesTheTableWithoutAskingAnyWindow)
{
    memory.cache().replace_all({ { "main", saved } });
    auto window = services.open("main", { { 800, 600 }, { 10, 20 } });
    // With no field chosen there is nothing to capture, so the file gets the cached 1000x700
    // although the open window is 800x600.
    ASSERT_TRUE(memory.save(PlacementMask(0)).ok());
    EXPECT_TRUE(window->calls().empty());
    EXPECT_EQ(read_file(file()), write_placement_file({ { "main", saved } }));
}
