// The window module's operations act on the window whose page called them.

#include "shell/page_operations.h"
#include "shell/window_module.h"

#include <future>
#include <gtest/gtest.h>
#include <map>

using namespace tallygrove;
using namespace tallygrove::shell;
using Json = nlohmann::json;

namespace {

class TitledWindow final : public ShellWindow {
public:
    explicit TitledWindow(std::string label)
        : m_label(std::move(label))
    {
    }
    std::string const& label() const override { return m_label; }
    Result<PhysicalSize> inner_size() override { return PhysicalSize {}; }
    Result<PhysicalPosition> outer_position() override { return PhysicalPosition {}; }
    Result<bool> is_maximized() override { return maximized; }
    Result<bool> is_minimized() override { return false; }
    Result<bool> is_visible() override { return true; }
    Result<bool> has_decorations() override { return true; }
    Result<bool> is_fullscreen() override { return false; }
    Result<void> set_decorations(Decorations) override { return {}; }
    Result<void> set_outer_position(PhysicalPosition) override { return {}; }
    Result<void> set_inner_size(PhysicalSize) override { return {}; }
    Result<void> maximize() override { return {}; }
    Result<void> set_fullscreen(Fullscreen) override { return {}; }
    Result<void> show() override { return {}; }
    Result<void> focus() override { return {}; }
    Result<void> set_title(std::string const& text) override
    {
        title = text;
        return {};
    }
    Result<void> toggle_maximize() override
    {
        maximized = !maximized;
        return {};
    }

    std::string title;
    bool maximized { false };

private:
    std::string m_label;
};

class TwoWindows final : public WindowServices {
public:
    Result<std::vector<MonitorBounds>> monitors() override { return std::vector<MonitorBounds> {}; }
    std::vector<std::shared_ptr<ShellWindow>> open_windows() override { return { main, other }; }
    std::shared_ptr<ShellWindow> window_by_label(std::string_view label) override
    {
        if (label == "main")
            return main;
        if (label == "other")
            return other;
        return nullptr;
    }
    std::shared_ptr<TitledWindow> main = std::make_shared<TitledWindow>("main");
    std::shared_ptr<TitledWindow> other = std::make_shared<TitledWindow>("other");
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
    ASSERT_TRUE(register_window_module(registry, windows).ok());
    ASSERT_TRUE(call(registry, "plugin:window|set_title", { { "title", "Other" } }, "other").ok());
    EXPECT_EQ(windows.other->title, "Other");
    EXPECT_EQ(windows.main->title, "");
    ASSERT_TRUE(call(registry, "plugin:window|internal_toggle_maximize", nullptr, "main").ok());
    EXPECT_TRUE(windows.main->maximized);
    EXPECT_FALSE(windows.other->maximized);
    ASSERT_TRUE(call(registry, "plugin:window|internal_toggle_maximize", nullptr, "main").ok());
    EXPECT_FALSE(windows.main->maximized);
    registry.shut_down();
}

TEST(WindowModule, RefusesWhatItCannotDo)
{
    TwoWindows windows;
    PageOperationRegistry registry;
    ASSERT_TRUE(register_window_module(registry, windows).ok());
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
    EXPECT_EQ(windows.main->title, "");
    registry.shut_down();
}

}
