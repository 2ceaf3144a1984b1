// The window module's operations act on the window whose page called them.

#include "shell/page_operations.h"
#include "bridge/window_module.h"

#include "fake_window.h"

#include <future>
#include <gtest/gtest.h>
#include <map>

using namespace tallygrove;
using namespace tallygrove::shell;
using Json = nlohmann::json;
using placement::testing::FakeServices;
using placement::testing::FakeWindow;

namespace {

// The one fake window of the tests, two of them, for the page's calls to
// act on the one that called.
struct TwoWindows {
    FakeServices services;
    std::shared_ptr<FakeWindow> main = services.open("main");
    std::shared_ptr<FakeWindow> other = services.open("other");
};

PageAnswer call(PageOperationRegistry& registry, std::string const& name, Json arguments, std::string const& window)
{
    std::promise<PageAnswer> answered;
    PageCaller caller;
    caller.window_label = window;
    caller.view_label = window;
    registry.call(name, std::move(arguments), caller,
        [&](PageAnswer answer) { answered.set_value(std::move(answer)); });
    return answered.get_future().get();
}

TEST(WindowModule, ActsOnTheCallingWindowOnly)
{
    TwoWindows windows;
    PageOperationRegistry registry;
    ASSERT_TRUE(register_window_module(registry, windows.services).ok());
    ASSERT_TRUE(call(registry, "plugin:window|set_title", { { "title", "Other" } }, "other").ok());
    EXPECT_EQ(windows.other->title(), "Other");
    EXPECT_EQ(windows.main->title(), "");
    ASSERT_TRUE(call(registry, "plugin:window|internal_toggle_maximize", nullptr, "main").ok());
    EXPECT_TRUE(windows.main->state().maximized);
    EXPECT_FALSE(windows.other->state().maximized);
    ASSERT_TRUE(call(registry, "plugin:window|internal_toggle_maximize", nullptr, "main").ok());
    EXPECT_FALSE(windows.main->state().maximized);
    registry.shut_down();
}

TEST(WindowModule, RefusesWhatItCannotDo)
{
    TwoWindows windows;
    PageOperationRegistry registry;
    ASSERT_TRUE(register_window_module(registry, windows.services).ok());
    struct Row {
        std::string name;
        Json arguments;
        std::string window;
        std::string text;
    };
    std::vector<Row> const rows {
        { "plugin:window|set_title", Json::object(), "main", "invalid arguments: title is required" },
        { "plugin:window|set_title", { { "title", 5 } }, "main", "invalid argument title: expected a string" },
        { "plugin:window|set_title", { { "title", "x" } }, "gone", "Couldn't find window with label: gone" },
        // A window without a pointer to drag with says so.
        { "plugin:window|start_dragging", nullptr, "main", "this window cannot be moved from its page" },
    };
    for (auto const& row : rows) {
        auto answer = call(registry, row.name, row.arguments, row.window);
        ASSERT_FALSE(answer.ok()) << row.name;
        EXPECT_EQ(answer.error().message, row.text);
    }
    EXPECT_EQ(windows.main->title(), "");
    registry.shut_down();
}

}
