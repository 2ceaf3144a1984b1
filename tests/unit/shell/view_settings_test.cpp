// A window definition's translation into the engine's view settings, which
// every backend uses, and the profile folder it prepares.

#include "shell/view_settings.h"

#include "platform/utf8_path.h"

#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tallygrove::shell {
namespace {

using placement::testing::TemporaryFolder;

Url url(std::string_view text)
{
    return Url::parse(text).value();
}

AppIdentity identity()
{
    AppIdentity identity;
    identity.product_name = "Tallygrove";
    identity.identifier = "org.example.tally";
    return identity;
}

WindowDefinition external(std::string_view address)
{
    WindowDefinition d;
    d.url = ExternalAddress { url(address) };
    d.incognito = true;
    return d;
}

TEST(ViewSettings, CarriesTheDefinitionsViewSettingsAndTheApplicationsNames)
{
    auto d = external("https://app.example/start?x=1");
    d.javascript_disabled = true;
    d.devtools = true;
    d.zoom_hotkeys_enabled = true;
    d.user_agent = "Agent/1";
    d.proxy_url = "http://proxy.example:8080";
    d.background_color = Rgba { 1, 2, 3, 4 };
    d.additional_browser_args = "--one --two";
    auto settings = prepare_view_settings(d, identity(), url("https://app.example/"));
    ASSERT_TRUE(settings) << settings.error().message;
    auto const& s = settings.value();
    EXPECT_EQ(s.start_address, "https://app.example/start?x=1");
    ASSERT_TRUE(s.frontend_address);
    EXPECT_EQ(s.frontend_address->href(), "https://app.example/");
    EXPECT_EQ(s.application_name, "Tallygrove");
    EXPECT_FALSE(s.scripts_enabled);
    EXPECT_TRUE(s.developer_tools);
    EXPECT_TRUE(s.zoom_enabled);
    EXPECT_EQ(s.user_agent, "Agent/1");
    EXPECT_EQ(s.proxy_url, "http://proxy.example:8080");
    ASSERT_TRUE(s.background_color);
    EXPECT_EQ(s.background_color->alpha, 4);
    EXPECT_EQ(s.browser_arguments, "--one --two");
    EXPECT_TRUE(s.page_scripts.empty());

    // Left out, each keeps the engine's own default.
    auto plain = prepare_view_settings(external("https://app.example/"), identity(), url("https://app.example/"));
    ASSERT_TRUE(plain) << plain.error().message;
    EXPECT_TRUE(plain.value().scripts_enabled);
    EXPECT_FALSE(plain.value().developer_tools);
    EXPECT_FALSE(plain.value().zoom_enabled);
    EXPECT_FALSE(plain.value().user_agent);
    EXPECT_FALSE(plain.value().browser_arguments);
}

TEST(ViewSettings, TheViewTakesTheFocusOnlyWhenItsWindowDoes)
{
    struct Case {
        bool focus;
        bool focusable;
        bool takes_focus;
    };
    for (auto c : { Case { true, true, true }, Case { true, false, false }, Case { false, true, false },
             Case { false, false, false } }) {
        auto d = external("https://app.example/");
        d.focus = c.focus;
        d.focusable = c.focusable;
        auto settings = prepare_view_settings(d, identity(), url("https://app.example/"));
        ASSERT_TRUE(settings) << settings.error().message;
        EXPECT_EQ(settings.value().takes_focus, c.takes_focus) << "focus " << c.focus << ", focusable " << c.focusable;
    }
}

TEST(ViewSettings, OnlyANetworkAddressIsAStartPageThisShellServes)
{
    for (StartAddress address : { StartAddress { PackagedPage { "index.html" } },
             StartAddress { CustomProtocolAddress { url("app://localhost/index.html") } } }) {
        auto d = external("https://app.example/");
        d.label = "second";
        d.url = address;
        auto settings = prepare_view_settings(d, identity(), url("https://app.example/"));
        ASSERT_FALSE(settings);
        EXPECT_EQ(settings.error().message, "window \"second\" asks for a start page this shell does not serve");
    }
}

TEST(ViewSettings, ANamedProfileFolderIsMadeWithItsParentsOrTakenAsItStands)
{
    TemporaryFolder scratch;
    // A name beyond ASCII: on Windows it must not pass through the ANSI code page.
    auto base = scratch.path().u8string();
    std::string folder_text = std::string(base.begin(), base.end()) + "/missing/Profil \xc3\xa9t\xc3\xa9";
    auto d = external("https://app.example/");
    d.incognito = false;
    d.data_directory = folder_text;
    for (char const* round : { "made", "taken as it stands" }) {
        auto settings = prepare_view_settings(d, identity(), url("https://app.example/"));
        ASSERT_TRUE(settings) << round << ": " << settings.error().message;
        EXPECT_EQ(settings.value().profile, ProfileKind::Persistent) << round;
        ASSERT_TRUE(settings.value().profile_folder) << round;
        EXPECT_EQ(*settings.value().profile_folder, path_from_utf8(folder_text)) << round;
        EXPECT_TRUE(std::filesystem::is_directory(path_from_utf8(folder_text))) << round;
    }
}

TEST(ViewSettings, AnIncognitoViewHasNoProfileFolderAndMakesNone)
{
    TemporaryFolder scratch;
    auto d = external("https://app.example/");
    auto never = (scratch.path() / "never").u8string();
    d.data_directory = std::string(never.begin(), never.end());
    auto settings = prepare_view_settings(d, identity(), url("https://app.example/"));
    ASSERT_TRUE(settings) << settings.error().message;
    EXPECT_EQ(settings.value().profile, ProfileKind::Ephemeral);
    EXPECT_FALSE(settings.value().profile_folder);
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "never"));
}

TEST(ViewSettings, AProfileFolderThatCannotBeMadeFailsTheViewNamingIt)
{
    TemporaryFolder scratch;
    // A file stands where a parent folder would have to be.
    std::ofstream(scratch.path() / "file") << "in the way";
    auto folder = scratch.path() / "file" / "profile";
    auto d = external("https://app.example/");
    d.incognito = false;
    auto text = folder.u8string();
    d.data_directory = std::string(text.begin(), text.end());
    auto settings = prepare_view_settings(d, identity(), url("https://app.example/"));
    ASSERT_FALSE(settings);
    EXPECT_EQ(settings.error().message.rfind("cannot create the profile folder " + *d.data_directory + ": ", 0), 0u)
        << settings.error().message;
}

}
}
