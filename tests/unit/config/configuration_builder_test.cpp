/*
 * Builds configurations from given texts and from the compiled-in values, then checks the window,
 * address, identity and permission grant that come out. The builder answers with a result, so
 * built.ok() is asserted before built.value() is read, and the error's message is printed when
 * that fails. Tests of given texts use build_app_configuration_for and do not depend on the
 * build's address; the compiled-in tests use build_app_configuration.
 */
#include "config/configuration_builder.h"

#include <gtest/gtest.h>

using namespace tallygrove;

TEST(ConfigurationBuilder, BuildsOneMainWindowAndTheFrontendAddress)
{
    auto built = build_app_configuration_for({ "https://App.Example.test:443/", "0.1.0" });
    ASSERT_TRUE(built.ok()) << built.error().message;
    auto const& configuration = built.value();

    ASSERT_EQ(configuration.windows.size(), 1u);
    auto const& main = configuration.windows.front();
    EXPECT_EQ(main.label, "main");
    // The window's url can hold other kinds of address. get_if gives null for those, so the
    // assertion has to stop the test before start is dereferenced.
    auto const* start = std::get_if<ExternalAddress>(&main.url);
    ASSERT_NE(start, nullptr);
    // Both places hold the normalised address, not the raw text.
    EXPECT_EQ(start->url.href(), "https://app.example.test/");
    EXPECT_EQ(configuration.build.frontend_address.href(), "https://app.example.test/");
    EXPECT_EQ(configuration.identity.identifier, "com.quorvex.tallygrove");
    EXPECT_EQ(configuration.identity.product_name, "Tallygrove");
    EXPECT_EQ(configuration.identity.version, "0.1.0");
}

TEST(ConfigurationBuilder, FailsOnAddressesThatDoNotParse)
{
    // One reason to fail each: no text, a space in the host, a port above 65535, no scheme, and a
    // scheme with no host.
    for (char const* text : { "", "https://exa mple.invalid/", "https://example.test:99999/", "not a url", "https://" }) {
        auto built = build_app_configuration_for({ text, "0.1.0" });
        ASSERT_FALSE(built.ok()) << "accepted \"" << text << "\"";
        EXPECT_NE(built.error().message.find("hosted application address"), std::string::npos)
            << built.error().message;
    }
}

TEST(ConfigurationBuilder, CompiledInAddressParses)
{
    auto built = build_app_configuration();
    ASSERT_TRUE(built.ok()) << built.error().message;
    // The expected text is parsed from the compiled-in address instead of written out, so the test
    // holds for whichever valid address the build was given.
    EXPECT_EQ(built.value().build.frontend_address.href(),
        Url::parse(hosted_application_address_text()).value().href());
}

// Each of the five members on its own, so that a grant that lets anything
// through names the member that does.
void expect_empty_grant(permissions::PermissionGrant const& grant)
{
    EXPECT_TRUE(grant.allowed_operations.empty());
    EXPECT_TRUE(grant.denied_operations.empty());
    EXPECT_TRUE(grant.operation_scopes.empty());
    EXPECT_TRUE(grant.global_scopes.empty());
    EXPECT_FALSE(grant.application_manifest_present);
}

TEST(ConfigurationBuilder, CompiledInGrantIsEmptyInAllFiveMembers)
{
    // True only for a program built with the empty grant; the permissive build has its own test
    // program.
    EXPECT_EQ(compiled_in_grant_kind(), GrantKind::Empty);
    auto built = build_app_configuration();
    ASSERT_TRUE(built.ok()) << built.error().message;
    expect_empty_grant(built.value().permissions);
}

TEST(ConfigurationBuilder, GrantDefaultsToEmptyForGivenTexts)
{
    auto built = build_app_configuration_for({ "https://app.example.test/", "0.1.0" });
    ASSERT_TRUE(built.ok()) << built.error().message;
    expect_empty_grant(built.value().permissions);
}

TEST(ConfigurationBuilder, PermissiveGrantAllowsTheWindowNamespacesToOwnPagesOnly)
{
    auto built = build_app_configuration_for({ "https://app.example.test/", "0.1.0" }, GrantKind::Permissive);
    ASSERT_TRUE(built.ok()) << built.error().message;
    auto const& grant = built.value().permissions;

    std::vector<std::string> names;
    for (auto const& [name, entries] : grant.allowed_operations) {
        names.push_back(name);
        // Stops the test on an empty list, where front() must not be called.
        ASSERT_EQ(entries.size(), 1u) << name;
        auto const& entry = entries.front();
        EXPECT_EQ(entry.origin.kind, permissions::OriginKind::Own) << name;
        EXPECT_EQ(entry.window_patterns, std::vector<std::string> { "*" }) << name;
        EXPECT_EQ(entry.view_patterns, std::vector<std::string> { "*" }) << name;
        EXPECT_FALSE(entry.scope.has_value()) << name;
    }
    // The comparison depends on order. The names are expected sorted by character, where "-" comes
    // before "|", so the window-state operations precede the window ones.
    EXPECT_EQ(names,
        (std::vector<std::string> { "plugin:window-state|filename", "plugin:window-state|restore_state",
            "plugin:window-state|save_window_state", "plugin:window|internal_toggle_maximize",
            "plugin:window|set_title", "plugin:window|start_dragging" }));
    EXPECT_TRUE(grant.denied_operations.empty());
    EXPECT_TRUE(grant.operation_scopes.empty());
    EXPECT_TRUE(grant.global_scopes.empty());
    EXPECT_FALSE(grant.application_manifest_present);
}
