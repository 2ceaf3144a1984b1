#include "shell/view_settings.h"

#include "platform/private_folder.h"
#include "platform/user_folders.h"
#include "platform/utf8_path.h"

#include <system_error>

namespace tallygrove::shell {
namespace {

Result<std::string> start_address_of(WindowDefinition const& definition)
{
    if (auto const* external = std::get_if<ExternalAddress>(&definition.url))
        return external->url.href();
    // This shell carries no pages of its own and registers no protocols.
    return make_error("window \"" + definition.label + "\" asks for a start page this shell does not serve");
}

// The profile lives in the identifier's folder inside the user's data
// folder, unless the definition names one. Anything already standing at the
// path is handed to the engine as it is; what the shell creates, parents
// included, only the user may enter.
Result<std::optional<std::filesystem::path>> prepare_profile_folder(WindowDefinition const& definition,
    AppIdentity const& identity)
{
    std::optional<std::filesystem::path> folder;
    if (definition.data_directory)
        folder = path_from_utf8(*definition.data_directory);
    else if (auto data = local_data_folder())
        folder = *data / path_from_utf8(identity.identifier);
    else
        return std::optional<std::filesystem::path> {};

    std::error_code error;
    auto status = std::filesystem::status(*folder, error);
    if (!error && std::filesystem::exists(status))
        return folder;
    // It will hold the user's cookies and site storage: private from the start.
    error = create_private_folders(*folder);
    if (error)
        return make_error("cannot create the profile folder " + utf8_of_path(*folder) + ": " + error.message());
    return folder;
}

}

Result<ViewSettings> prepare_view_settings(WindowDefinition const& d, AppIdentity const& identity,
    Url const& frontend_address)
{
    auto address = start_address_of(d);
    if (!address)
        return address.error();

    ViewSettings settings;
    settings.start_address = std::move(address).value();
    settings.frontend_address = frontend_address;
    settings.application_name = identity.product_name;
    settings.scripts_enabled = !d.javascript_disabled;
    settings.developer_tools = d.devtools.value_or(false);
    settings.zoom_enabled = d.zoom_hotkeys_enabled;
    settings.user_agent = d.user_agent;
    settings.proxy_url = d.proxy_url;
    settings.background_color = d.background_color;
    settings.browser_arguments = d.additional_browser_args;
    // A window that never takes the focus keeps it off its view too.
    settings.takes_focus = d.focus && d.focusable;
    if (d.incognito) {
        settings.profile = ProfileKind::Ephemeral;
        return settings;
    }
    auto folder = prepare_profile_folder(d, identity);
    if (!folder)
        return folder.error();
    settings.profile_folder = std::move(folder).value();
    return settings;
}

}
