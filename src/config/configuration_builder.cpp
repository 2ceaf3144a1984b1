#include "config/configuration_builder.h"

namespace tallygrove {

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

Result<AppConfiguration> build_app_configuration_for(std::string_view address_text)
{
    // The address is parsed twice on purpose: the start address and the
    // front-end address are independent values that happen to share a text.
    auto start_address = Url::parse(address_text);
    if (!start_address)
        return make_error("hosted application address \"" + std::string(address_text)
            + "\" does not parse: " + start_address.error().message);
    auto frontend_address = Url::parse(address_text);
    if (!frontend_address)
        return frontend_address.error();

    AppConfiguration configuration {
        .identity = AppIdentity {
            .product_name = "Tallygrove",
            .version = "0.1.0",
            .identifier = "com.quorvex.tallygrove",
        },
        .windows = { main_window_definition(start_address.value()) },
        .frontend_address = std::move(frontend_address).value(),
    };
    return configuration;
}

Result<AppConfiguration> build_app_configuration()
{
    return build_app_configuration_for(hosted_application_address_text());
}

}
