// Every configuration member beside the window list against the table it
// must match, and the builder's refusal of a version that does not parse.

#include "config/configuration_builder.h"
#include "config/configuration_settings.h"

#include <gtest/gtest.h>
#include <map>

using namespace tallygrove;

namespace {

// Values are the texts that configuration_settings writes: strings keep their quotes, switches
// read on or off, an unset member reads absent, and empty lists and maps read [] and {}. The
// quotes keep an empty string, as in package.authors, apart from an absent one. The icon's length
// follows from its size: 32 x 32 pixels of 4 bytes are 4096 bytes.
std::map<std::string, std::string> const expected_members {
    { "identity.productName", "\"Tallygrove\"" },
    { "identity.version", "\"0.1.0\"" },
    { "identity.identifier", "\"com.quorvex.tallygrove\"" },
    { "identity.mainExecutableName", "absent" },
    { "package.name", "\"Tallygrove\"" },
    { "package.version.major", "0" },
    { "package.version.minor", "1" },
    { "package.version.patch", "0" },
    { "package.version.preRelease", "[]" },
    { "package.version.build", "[]" },
    { "package.authors", "\"\"" },
    { "package.description", "\"Tallygrove desktop app\"" },
    { "package.packageName", "\"tallygrove\"" },
    { "application.trayIcon", "absent" },
    { "application.globalScriptInterface", "off" },
    { "application.macosPrivateInterfaces", "off" },
    { "application.gtkApplicationIdentifier", "off" },
    { "security.contentSecurityPolicy", "absent" },
    { "security.developmentContentSecurityPolicy", "absent" },
    { "security.freezeObjectPrototype", "off" },
    { "security.keepContentSecurityPoliciesUnmodified", "off" },
    { "security.localFileProtocol.enabled", "off" },
    { "security.localFileProtocol.scope", "[]" },
    { "security.bridgePattern", "direct" },
    { "security.capabilities", "[]" },
    { "security.extraResponseHeaders", "absent" },
    { "build.frontendAddress", "\"https://app.example.test/\"" },
    { "build.developmentAddress", "absent" },
    { "build.runner", "absent" },
    { "build.beforeDevelopmentCommand", "absent" },
    { "build.beforeBuildCommand", "absent" },
    { "build.beforePackagingCommand", "absent" },
    { "build.features", "absent" },
    { "build.additionalWatchFolders", "[]" },
    { "build.pruneUnusedCommands", "off" },
    { "packaging.iconFiles",
        "[\"icons/32x32.png\", \"icons/128x128.png\", \"icons/128x128@2x.png\", \"icons/icon.ico\"]" },
    { "packaging.windowsEngineCopy", "installed-on-system" },
    { "packaging.windowsEngineCopyFolder", "absent" },
    { "extensions", "{}" },
    { "defaultWindowIcon", "32x32 rgba, 4096 bytes" },
    { "permissions.allowedOperations", "{}" },
    { "permissions.deniedOperations", "{}" },
    { "permissions.operationScopes", "{}" },
    { "permissions.globalScopes", "{}" },
    { "permissions.applicationManifestPresent", "off" },
};

}

TEST(ConfigurationTable, EveryMemberHoldsItsValue)
{
    // These two texts are the ones the table holds, and the address is already in normal form. The
    // grant is left to its default, which the table's empty permission rows rely on.
    auto built = build_app_configuration_for({ "https://app.example.test/", "0.1.0" });
    ASSERT_TRUE(built.ok()) << built.error().message;

    std::map<std::string, std::string> actual;
    for (auto const& setting : configuration_settings(built.value())) {
        // emplace keeps the first value and reports false for a repeated key. Without this check a
        // duplicate would vanish in the map and the comparison below could still pass.
        EXPECT_TRUE(actual.emplace(setting.key, setting.value).second) << "key listed twice: " << setting.key;
    }
    // One comparison of the whole table shows every difference at once, extra or missing keys too.
    EXPECT_EQ(actual, expected_members);
}

// Holds only while the build has version 0.1.0 and the empty grant, because the table's version
// and permission rows are compared too.
TEST(ConfigurationTable, CompiledInBuildMatchesTheTableExceptItsAddress)
{
    auto built = build_app_configuration();
    ASSERT_TRUE(built.ok()) << built.error().message;
    for (auto const& setting : configuration_settings(built.value())) {
        if (setting.key == "build.frontendAddress")
            continue;
        // at() throws for a key the table lacks, so an unexpected setting fails the test as well.
        EXPECT_EQ(setting.value, expected_members.at(setting.key)) << setting.key;
    }
}

TEST(ConfigurationTable, PreReleaseAndBuildMetadataReachThePackageVersion)
{
    // The core gives 2, 10 and 3. The text between "-" and "+" splits at its dot into "rc" and
    // "1", and the text after "+" into "build" and "7".
    auto built = build_app_configuration_for({ "https://app.example.test/", "2.10.3-rc.1+build.7" });
    ASSERT_TRUE(built.ok()) << built.error().message;
    auto const& identity = built.value().identity;
    // The identity keeps the version as text, while its package holds the parsed form; both have
    // to come from the same input.
    EXPECT_EQ(identity.version, "2.10.3-rc.1+build.7");
    EXPECT_EQ(identity.package.version,
        (SemanticVersion { 2, 10, 3, { "rc", "1" }, { "build", "7" } }));
}

TEST(ConfigurationTable, VersionThatDoesNotParseFailsTheBuilder)
{
    // In turn: no text, two numbers instead of three, a leading zero in the patch number, a letter
    // in front, and a space behind.
    for (char const* text : { "", "0.1", "0.1.00", "v0.1.0", "0.1.0 " }) {
        auto built = build_app_configuration_for({ "https://app.example.test/", text });
        ASSERT_FALSE(built.ok()) << "accepted \"" << text << "\"";
        // rfind with start 0 can match only at the beginning, so this is a "starts with" test. The
        // parser's own reason follows the colon and is left open.
        EXPECT_EQ(built.error().message.rfind("version \"" + std::string(text) + "\" is not a semantic version: ", 0), 0u)
            << built.error().message;
    }
}

TEST(ConfigurationTable, PermissiveGrantShowsEachOperationAndWhomItAdmits)
{
    auto built = build_app_configuration_for({ "https://app.example.test/", "0.1.0" }, GrantKind::Permissive);
    ASSERT_TRUE(built.ok()) << built.error().message;
    std::map<std::string, std::string> actual;
    for (auto const& setting : configuration_settings(built.value()))
        actual.emplace(setting.key, setting.value);

    // Each operation has one entry of the same shape, so one text serves all six: own pages, any
    // window, any view, no scope.
    std::string const admits = "[own windows [\"*\"] views [\"*\"] scope absent]";
    EXPECT_EQ(actual.at("permissions.allowedOperations"),
        "{\"plugin:window-state|filename\": " + admits + ", \"plugin:window-state|restore_state\": " + admits
            + ", \"plugin:window-state|save_window_state\": " + admits
            + ", \"plugin:window|internal_toggle_maximize\": " + admits + ", \"plugin:window|set_title\": " + admits
            + ", \"plugin:window|start_dragging\": " + admits + "}");
    // Everything else about the configuration stays as the program has it.
    for (auto const& [key, value] : actual) {
        // The table has {} for the allowed operations, which the permissive grant fills. The other
        // four permission rows are still compared, so this grant may not bring denials, scopes or
        // a manifest with it.
        if (key == "permissions.allowedOperations" || key == "build.frontendAddress")
            continue;
        EXPECT_EQ(value, expected_members.at(key)) << key;
    }
}
