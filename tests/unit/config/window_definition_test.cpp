// The main window's definition against the table it must match, setting by
// setting, and the rule that only a few settings differ from the defaults.

#include "config/configuration_builder.h"
#include "config/window_settings.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace tallygrove;

namespace {

// Already in normal form, so the table's url row can repeat it unchanged after "external".
constexpr char address[] = "https://app.example.test/";

// Every setting of the main window, as it must be.
std::map<std::string, std::string> const expected_main_window {
    { "label", "\"main\"" },
    { "create", "on" },
    { "url", "external https://app.example.test/" },
    { "title", "\"Tallygrove\"" },
    { "width", "1280.0" },
    { "height", "800.0" },
    { "minWidth", "900.0" },
    { "minHeight", "600.0" },
    { "maxWidth", "absent" },
    { "maxHeight", "absent" },
    { "x", "absent" },
    { "y", "absent" },
    { "center", "off" },
    { "resizable", "on" },
    { "maximizable", "on" },
    { "minimizable", "on" },
    { "closable", "on" },
    { "decorations", "on" },
    { "visible", "on" },
    { "focus", "on" },
    { "focusable", "on" },
    { "fullscreen", "off" },
    { "maximized", "off" },
    { "shadow", "on" },
    { "dragDropEnabled", "on" },
    { "zoomHotkeysEnabled", "off" },
    { "devtools", "absent" },
    { "javascriptDisabled", "off" },
    { "generalAutofillEnabled", "on" },
    { "incognito", "off" },
    { "dataDirectory", "absent" },
    { "userAgent", "absent" },
    { "additionalBrowserArgs", "absent" },
    { "proxyUrl", "absent" },
    { "theme", "absent" },
    { "backgroundColor", "absent" },
    { "useHttpsScheme", "off" },
    { "alwaysOnBottom", "off" },
    { "alwaysOnTop", "off" },
    { "visibleOnAllWorkspaces", "off" },
    { "contentProtected", "off" },
    { "skipTaskbar", "off" },
    { "transparent", "off" },
    { "hiddenTitle", "off" },
    { "acceptFirstMouse", "off" },
    { "browserExtensionsEnabled", "off" },
    { "disableInputAccessoryView", "off" },
    { "preventOverflow", "absent" },
    { "windowClassname", "absent" },
    { "trafficLightPosition", "absent" },
    { "tabbingIdentifier", "absent" },
    { "windowEffects", "absent" },
    { "parent", "absent" },
    { "backgroundThrottling", "absent" },
    { "dataStoreIdentifier", "absent" },
    { "activityName", "absent" },
    { "createdByActivityName", "absent" },
    { "requestedBySceneIdentifier", "absent" },
    { "titleBarStyle", "visible" },
    { "scrollBarStyle", "default" },
    { "allowLinkPreview", "on" },
};

// Uses EXPECT_TRUE because the fatal ASSERT macros return without a value and so compile only in
// functions that return void.
WindowDefinition main_window()
{
    auto parsed = Url::parse(address);
    EXPECT_TRUE(parsed.ok());
    return main_window_definition(parsed.value());
}

}

// The list's length counts settings and the set's counts distinct keys; both being 61 means that
// no key is listed twice. A new setting has to change both numbers here and add a row to the table
// above.
TEST(WindowDefinition, HoldsSixtyOneDistinctSettings)
{
    auto settings = window_settings(WindowDefinition {});
    std::set<std::string> keys;
    for (auto const& setting : settings)
        keys.insert(setting.key);
    EXPECT_EQ(settings.size(), 61u);
    EXPECT_EQ(keys.size(), 61u);
}

TEST(WindowDefinition, MainWindowMatchesItsTableSettingBySetting)
{
    auto settings = window_settings(main_window());
    // With distinct keys, equal sizes and every key found in the table, neither side can have a
    // setting the other lacks.
    ASSERT_EQ(settings.size(), expected_main_window.size());
    for (auto const& setting : settings) {
        auto expected = expected_main_window.find(setting.key);
        // Has to stop the test here, since expected->second may not be read from the end iterator.
        ASSERT_NE(expected, expected_main_window.end()) << "unexpected setting " << setting.key;
        EXPECT_EQ(setting.value, expected->second) << "setting " << setting.key;
    }
}

TEST(WindowDefinition, OnlyAddressTitleSizeAndMinimumDifferFromDefaults)
{
    auto defaults = window_settings(WindowDefinition {});
    auto main = window_settings(main_window());
    ASSERT_EQ(defaults.size(), main.size());
    std::set<std::string> differing;
    // Pairs the two lists by position, which works only while window_settings lists its keys in
    // the same order for every definition. The key assertion inside the loop checks that at each
    // step.
    for (std::size_t index = 0; index < main.size(); ++index) {
        ASSERT_EQ(main[index].key, defaults[index].key);
        // Values are compared as written text: width differs as 1280.0 against 800.0, while label
        // is "main" in both and stays out of the set.
        if (main[index].value != defaults[index].value)
            differing.insert(main[index].key);
    }
    // An exact match works both ways: a seventh difference fails, and so does one of these six
    // falling back to its default.
    EXPECT_EQ(differing, (std::set<std::string> { "url", "title", "width", "height", "minWidth", "minHeight" }));
}

TEST(WindowDefinition, DefaultsAreAGenericPackagedWindow)
{
    std::map<std::string, std::string> defaults;
    for (auto const& setting : window_settings(WindowDefinition {}))
        defaults[setting.key] = setting.value;
    EXPECT_EQ(defaults["label"], "\"main\"");
    EXPECT_EQ(defaults["url"], "packaged index.html");
    EXPECT_EQ(defaults["width"], "800.0");
    EXPECT_EQ(defaults["height"], "600.0");
    EXPECT_EQ(defaults["minWidth"], "absent");
    EXPECT_EQ(defaults["minHeight"], "absent");
}
