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
    EXPECT_EQ(built.value().build.frontend_address.href(),
        Url::parse(hosted_application_address_text()).value().href());
}
