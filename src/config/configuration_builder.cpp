#include "config/configuration_builder.h"

#include <algorithm>

namespace tallygrove {
namespace {

constexpr char product_name[] = "Tallygrove";
constexpr char identifier[] = "com.quorvex.tallygrove";

Result<AppIdentity> identity_for(std::string_view version_text)
{
    auto version = parse_semantic_version(version_text);
    if (!version)
        return make_error("version \"" + std::string(version_text)
            + "\" is not a semantic version: " + version.error().message);
    return AppIdentity {
        .product_name = product_name,
        .version = std::string(version_text),
        .identifier = identifier,
        .main_executable_name = std::nullopt,
        .package = PackageInfo {
            .name = product_name,
            .version = std::move(version).value(),
            .authors = "",
            .description = "Tallygrove desktop app",
            .package_name = "tallygrove",
        },
    };
}

DefaultWindowIcon default_window_icon()
{
    auto pixels = compiled_in_window_icon_pixels();
    return DefaultWindowIcon {
        .width = compiled_in_window_icon_size,
        .height = compiled_in_window_icon_size,
        .rgba = { pixels.begin(), pixels.end() },
    };
}

PackagingSettings packaging_settings()
{
    PackagingSettings packaging;
    packaging.icon_files = { "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.ico" };
    return packaging;
}

}

WindowDefinition main_window_definition(Url const& hosted_address)
{
    // Only these settings differ from a definition's defaults; everything
    // else is the shell's default on purpose.
    WindowDefinition main;
    main.url = ExternalAddress { hosted_address };
    main.title = "Tallygrove";
    main.width = 1280.0;
    main.height = 800.0;
    main.min_width = 900.0;
    main.min_height = 600.0;
    return main;
}

Result<AppConfiguration> build_app_configuration_for(BuildTexts texts, GrantKind grant)
{
    // The address is parsed twice on purpose: the start address and the
    // front-end address are independent values that happen to share a text.
    auto start_address = Url::parse(texts.hosted_address);
    if (!start_address)
        return make_error("hosted application address \"" + std::string(texts.hosted_address)
            + "\" does not parse: " + start_address.error().message);
    auto frontend_address = Url::parse(texts.hosted_address);
    if (!frontend_address)
        return frontend_address.error();
    auto identity = identity_for(texts.version);
    if (!identity)
        return identity.error();

    // The members not named here keep their defaults, which are this
    // program's values: no tray icon, no global script object, no policies.
    AppConfiguration configuration;
    configuration.identity = std::move(identity).value();
    configuration.windows = { main_window_definition(start_address.value()) };
    configuration.build.frontend_address = std::move(frontend_address).value();
    configuration.packaging = packaging_settings();
    configuration.default_window_icon = default_window_icon();
    configuration.permissions = permission_grant_for(grant);
    return configuration;
}

Result<AppConfiguration> build_app_configuration()
{
    return build_app_configuration_for({ hosted_application_address_text(), version_text() }, compiled_in_grant_kind());
}

}
