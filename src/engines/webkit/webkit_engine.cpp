#include "engines/webkit/webkit_engine.h"

#include "engines/webkit/webkit_languages.h"
#include "engines/webkit/webkit_permission_requests.h"
#include "engines/webkit/webkit_profile_path.h"
#include "engines/webkit/webkit_view.h"

#include "bridge/bridge_protocol.h"
#include "bridge/page_bridge_limits.h"

namespace tallygrove::shell {
namespace {

GObjectHandle<WebKitWebsiteDataManager> make_data_manager(ViewSettings const& settings)
{
    if (settings.profile == ProfileKind::Ephemeral)
        return adopt(webkit_website_data_manager_new_ephemeral());
    if (!settings.profile_folder)
        return adopt(webkit_website_data_manager_new(nullptr));

    auto const& folder = *settings.profile_folder;
    auto manager = adopt(webkit_website_data_manager_new("base-data-directory", folder.c_str(),
        "base-cache-directory", (folder / "cache").c_str(), nullptr));
    // Without this the engine keeps cookies in memory only.
    auto cookies = folder / "cookies.sqlite";
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager.get()),
        cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    return manager;
}

void apply_proxy(WebKitWebsiteDataManager* manager, std::optional<std::string> const& proxy_url)
{
    if (!proxy_url)
        return;
    auto* proxy = webkit_network_proxy_settings_new(proxy_url->c_str(), nullptr);
    webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
    webkit_network_proxy_settings_free(proxy);
}

// The answers to the pages' permission requests live with the profile they
// were given in; a profile that keeps nothing keeps them for the run only.
std::optional<std::filesystem::path> site_permission_file(ViewSettings const& settings)
{
    if (settings.profile != ProfileKind::Persistent || !settings.profile_folder)
        return std::nullopt;
    return *settings.profile_folder / site_permissions::site_permission_file_name;
}

std::string context_key(ViewSettings const& settings)
{
    if (settings.profile == ProfileKind::Ephemeral)
        return "ephemeral";
    return "persistent:" + (settings.profile_folder ? settings.profile_folder->string() : std::string())
        + "|proxy:" + settings.proxy_url.value_or("");
}

}

WebKitWebContext* WebKitEngine::context_for(ViewSettings const& settings)
{
    auto key = context_key(settings);
    if (auto found = m_contexts.find(key); found != m_contexts.end())
        return found->second.get();

    auto manager = make_data_manager(settings);
    apply_proxy(manager.get(), settings.proxy_url);
    auto context = adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
    // Pages come from the network, so their web process runs confined.
    webkit_web_context_set_sandbox_enabled(context.get(), TRUE);
    apply_user_languages(context.get());
    attach_site_permission_memory(context.get(), site_permission_file(settings));
    prepare_bridge(context.get());
    auto* raw = context.get();
    m_contexts.emplace(std::move(key), std::move(context));
    return raw;
}

void WebKitEngine::set_up(EngineSetup setup)
{
    if (setup.bridge != nullptr)
        m_scheme = std::make_unique<BridgeScheme>(*setup.bridge);
    m_setup = std::move(setup);
}

void WebKitEngine::prepare_bridge(WebKitWebContext* context)
{
    if (!m_setup || m_setup->bridge == nullptr)
        return;
    auto const& folder = m_setup->extension_folder;
    webkit_web_context_set_web_extensions_directory(context, folder.c_str());
    // The web processes are confined: of our files they see this folder only.
    webkit_web_context_add_path_to_sandbox(context, folder.c_str(), TRUE);
    // The host names that only the shell may answer for: a page there would
    // count as one of the program's own.
    auto const asset_host = std::string(permissions::internal_asset_host);
    auto const protocol_host = std::string(bridge_scheme) + ".localhost";
    char const* reserved_hosts[] = { asset_host.c_str(), protocol_host.c_str(), nullptr };
    // What the extension in each web process needs; it never reaches a page's world.
    webkit_web_context_set_web_extensions_initialization_user_data(context,
        g_variant_new("(ssuus^as)", m_setup->bridge_key.c_str(), bridge_protocol_address,
            static_cast<guint32>(message_channel_limit), static_cast<guint32>(permissions::longest_operation_name),
            permissions::operation_name_too_long, reserved_hosts));
    m_scheme->serve(context);
}

Result<std::unique_ptr<EngineView>> WebKitEngine::create_view(ViewSettings const& settings,
    ViewIdentity const& identity, NativeWindow)
{
    if (settings.profile == ProfileKind::Persistent && settings.profile_folder) {
        if (auto usable = check_profile_path_usable(*settings.profile_folder); !usable)
            return usable.error();
    }
    return WebKitView::create(context_for(settings), settings, m_on_fault,
        ViewBridge { identity, m_setup ? m_setup->bridge : nullptr, m_scheme.get() });
}

}

// Called through a pointer that the loader found: nothing may unwind out of
// it, and a null answer is how it says that it failed.
extern "C" __attribute__((visibility("default"))) tallygrove::shell::Engine* tallygrove_create_webkit_engine() noexcept
{
    try {
        return new tallygrove::shell::WebKitEngine();
    } catch (...) {
        return nullptr;
    }
}
