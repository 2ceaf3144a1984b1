// The extension as the shell drives it: start-up, window created, events,
// exit, and its operations in the shell's registry.

#include "config/app_configuration.h"
#include "fake_window.h"
#include "placement/placement_file_reader.h"
#include "placement/window_state_extension.h"
#include "shell/page_events.h"
#include "shell/page_operations.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

using namespace tallygrove;
using namespace tallygrove::placement;
using namespace tallygrove::placement::testing;
namespace fs = std::filesystem;

namespace {

// The identifier matters to the exit test below: it looks for the saved file in a folder of
// exactly this name under the roaming folder.
AppConfiguration configuration()
{
    AppConfiguration configuration;
    configuration.identity.product_name = "Tallygrove";
    configuration.identity.version = "0.1.0";
    configuration.identity.identifier = "com.quorvex.tallygrove";
    return configuration;
}

// The context is built from the four members above it, so it has to stay last: members are
// initialised in the order they are declared. The leading :: reaches the free function, which the
// member of the same name would otherwise hide.
struct ShellStandIn {
    AppConfiguration configuration = ::configuration();
    FakeServices services;
    shell::PageEventChannel page_events;
    shell::PageOperationRegistry page_operations;
    shell::ShellContext context { configuration, services, page_events, page_operations };
};

// The lambda keeps its own copy of the path, so the settings stay usable after the argument is
// gone.
PlacementSettings settings_in(fs::path roaming)
{
    PlacementSettings settings;
    settings.roaming_folder = [roaming] { return std::optional(roaming); };
    return settings;
}

}

TEST(WindowStateExtension, FirstRunCreatesTheFileWithMainAtExit)
{
    TemporaryFolder folder;
    ShellStandIn shell;
    WindowStateExtension extension(settings_in(folder.path()));
    EXPECT_EQ(extension.name(), "window-state");
    ASSERT_TRUE(extension.initialize(shell.context).ok());
    // The load step creates nothing.
    EXPECT_TRUE(names_in(folder.path()).empty());

    auto window = shell.services.open("main", { { 1280, 800 }, { 100, 50 } });
    extension.on_window_created(*window);
    // Focusing comes last, after whatever else was done to the new window.
    EXPECT_EQ(window->calls().back(), "focus");
    // The user moves the window; the shell reports it.
    window->set_state({ { 1280, 800 }, { 300, 200 } });
    // The window already reports the new position when the event arrives, and both carry 300,200.
    extension.on_window_event(*window, shell::Moved { { 300, 200 } });
    extension.on_exit();

    auto file = folder.path() / "com.quorvex.tallygrove" / ".window-state.json";
    auto written = read_placement_file(read_file(file));
    ASSERT_TRUE(written.ok()) << read_file(file);
    // The record holds the size 1280x800, then the position after the move, 300,200, then the
    // position the window was opened at, 100,50.
    EXPECT_EQ(written.value(),
        (PlacementTable { { "main", { 1280, 800, 300, 200, 100, 50, false, true, true, false } } }));
}

TEST(WindowStateExtension, RegistersItsThreeOperations)
{
    TemporaryFolder folder;
    ShellStandIn shell;
    WindowStateExtension extension(settings_in(folder.path()));
    ASSERT_TRUE(extension.initialize(shell.context).ok());
    for (auto operation : { "save_window_state", "restore_state", "filename" })
        EXPECT_TRUE(shell.page_operations.has_operation(std::string("plugin:window-state|") + operation)) << operation;
}
