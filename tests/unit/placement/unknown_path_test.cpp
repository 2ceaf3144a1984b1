// Run with a relative XDG_CONFIG_HOME: the user folders refuse it, so the
// placement memory has no roaming folder. It must start empty, write
// nothing at exit and tell the page "unknown path".

#include "config/app_configuration.h"
#include "fake_window.h"
#include "placement/window_state_extension.h"
#include "platform/user_folders.h"
#include "shell/page_events.h"
#include "shell/page_operations.h"

#include <cstdlib>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>

using namespace tallygrove;
using namespace tallygrove::placement;
using namespace tallygrove::placement::testing;

TEST(UnknownPath, StartsEmptyWritesNothingAndAnswersUnknownPath)
{
    char const* configured = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(configured, nullptr);
    ASSERT_NE(configured[0], '/') << "this test needs a relative XDG_CONFIG_HOME";
    ASSERT_FALSE(roaming_config_folder().has_value());

    AppConfiguration configuration;
    configuration.identity.product_name = "Tallygrove";
    configuration.identity.version = "0.1.0";
    configuration.identity.identifier = "com.quorvex.tallygrove";
    FakeServices services;
    shell::PageEventChannel page_events;
    shell::PageOperationRegistry page_operations;
    shell::ShellContext context { configuration, services, page_events, page_operations };

    PlacementSettings settings;
    settings.roaming_folder = roaming_config_folder;
    WindowStateExtension extension(settings);
    ASSERT_TRUE(extension.initialize(context).ok());
    auto window = services.open("main");
    extension.on_window_created(*window);
    // Started empty: the window took its first capture.
    EXPECT_EQ(window->calls().front(), "inner_size");

    std::promise<shell::PageAnswer> answered;
    page_operations.call("plugin:window-state|save_window_state", nlohmann::json::object(),
        [&](shell::PageAnswer answer) { answered.set_value(std::move(answer)); });
    auto answer = answered.get_future().get();
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().message, "unknown path");

    extension.on_exit();
    EXPECT_FALSE(std::filesystem::exists(configured));
}
