#include "config/configuration_settings.h"

namespace tallygrove {
namespace {

std::string render(bool flag) { return flag ? "on" : "off"; }
std::string render(std::string const& text) { return "\"" + text + "\""; }
std::string render(std::uint64_t number) { return std::to_string(number); }

std::string render(std::vector<std::string> const& texts)
{
    std::string list;
    for (auto const& text : texts)
        list += (list.empty() ? "" : ", ") + render(text);
    return "[" + list + "]";
}

std::string render(std::map<std::string, std::string> const& headers)
{
    std::string list;
    for (auto const& [name, value] : headers)
        list += (list.empty() ? "" : ", ") + render(name) + ": " + render(value);
    return "{" + list + "}";
}

std::string render(TrayIcon const& icon) { return render(icon.icon_path); }
std::string render(BridgePattern pattern) { return pattern == BridgePattern::Direct ? "direct" : "isolation"; }

std::string render(EngineCopy copy)
{
    return copy == EngineCopy::InstalledOnSystem ? "installed-on-system" : "private-copy";
}

template<typename T>
std::string render(std::optional<T> const& value)
{
    return value ? render(*value) : "absent";
}

std::string render(DefaultWindowIcon const& icon)
{
    return std::to_string(icon.width) + "x" + std::to_string(icon.height) + " rgba, "
        + std::to_string(icon.rgba.size()) + " bytes";
}

std::string render(ExtensionSettings const& extensions)
{
    std::string list;
    for (auto const& [name, value] : extensions)
        list += (list.empty() ? "" : ", ") + render(name) + ": " + value.dump();
    return "{" + list + "}";
}

std::string render(permissions::GrantEntry const& entry)
{
    auto const origin = entry.origin.kind == permissions::OriginKind::Own ? std::string("own")
                                                                          : "remote " + render(entry.origin.address_pattern);
    return origin + " windows " + render(entry.window_patterns) + " views " + render(entry.view_patterns) + " scope "
        + render(entry.scope);
}

// Each name with its entries, so that a grant that lets anything through
// shows exactly what and to whom.
std::string render(permissions::GrantEntries const& operations)
{
    std::string list;
    for (auto const& [name, entries] : operations) {
        std::string rendered;
        for (auto const& entry : entries)
            rendered += (rendered.empty() ? "" : "; ") + render(entry);
        list += (list.empty() ? "" : ", ") + render(name) + ": [" + rendered + "]";
    }
    return "{" + list + "}";
}

std::string render(std::map<std::string, std::vector<nlohmann::json>, std::less<>> const& scopes)
{
    std::string list;
    for (auto const& [name, values] : scopes)
        list += (list.empty() ? "" : ", ") + render(name) + ": " + nlohmann::json(values).dump();
    return "{" + list + "}";
}

void add_identity(std::vector<WindowSetting>& out, AppIdentity const& i)
{
    out.insert(out.end(), {
        { "identity.productName", render(i.product_name) },
        { "identity.version", render(i.version) },
        { "identity.identifier", render(i.identifier) },
        { "identity.mainExecutableName", render(i.main_executable_name) },
        { "package.name", render(i.package.name) },
        { "package.version.major", render(i.package.version.major) },
        { "package.version.minor", render(i.package.version.minor) },
        { "package.version.patch", render(i.package.version.patch) },
        { "package.version.preRelease", render(i.package.version.pre_release) },
        { "package.version.build", render(i.package.version.build) },
        { "package.authors", render(i.package.authors) },
        { "package.description", render(i.package.description) },
        { "package.packageName", render(i.package.package_name) },
    });
}

void add_security(std::vector<WindowSetting>& out, SecuritySettings const& s)
{
    out.insert(out.end(), {
        { "security.contentSecurityPolicy", render(s.content_security_policy) },
        { "security.developmentContentSecurityPolicy", render(s.development_content_security_policy) },
        { "security.freezeObjectPrototype", render(s.freeze_object_prototype) },
        { "security.keepContentSecurityPoliciesUnmodified", render(s.keep_content_security_policies_unmodified) },
        { "security.localFileProtocol.enabled", render(s.local_file_protocol.enabled) },
        { "security.localFileProtocol.scope", render(s.local_file_protocol.scope) },
        { "security.bridgePattern", render(s.bridge_pattern) },
        { "security.capabilities", render(s.capabilities) },
        { "security.extraResponseHeaders", render(s.extra_response_headers) },
    });
}

void add_application(std::vector<WindowSetting>& out, ApplicationSettings const& a)
{
    out.insert(out.end(), {
        { "application.trayIcon", render(a.tray_icon) },
        { "application.globalScriptInterface", render(a.global_script_interface) },
        { "application.macosPrivateInterfaces", render(a.macos_private_interfaces) },
        { "application.gtkApplicationIdentifier", render(a.gtk_application_identifier) },
    });
}

void add_permissions(std::vector<WindowSetting>& out, permissions::PermissionGrant const& p)
{
    out.insert(out.end(), {
        { "permissions.allowedOperations", render(p.allowed_operations) },
        { "permissions.deniedOperations", render(p.denied_operations) },
        { "permissions.operationScopes", render(p.operation_scopes) },
        { "permissions.globalScopes", render(p.global_scopes) },
        { "permissions.applicationManifestPresent", render(p.application_manifest_present) },
    });
}

void add_build(std::vector<WindowSetting>& out, BuildSettings const& b)
{
    out.insert(out.end(), {
        { "build.frontendAddress", render(b.frontend_address.href()) },
        { "build.developmentAddress", render(b.development_address) },
        { "build.runner", render(b.runner) },
        { "build.beforeDevelopmentCommand", render(b.before_development_command) },
        { "build.beforeBuildCommand", render(b.before_build_command) },
        { "build.beforePackagingCommand", render(b.before_packaging_command) },
        { "build.features", render(b.features) },
        { "build.additionalWatchFolders", render(b.additional_watch_folders) },
        { "build.pruneUnusedCommands", render(b.prune_unused_commands) },
    });
}

}

std::vector<WindowSetting> configuration_settings(AppConfiguration const& c)
{
    std::vector<WindowSetting> out;
    add_identity(out, c.identity);
    add_application(out, c.application);
    add_security(out, c.security);
    add_build(out, c.build);
    out.insert(out.end(), {
        { "packaging.iconFiles", render(c.packaging.icon_files) },
        { "packaging.windowsEngineCopy", render(c.packaging.windows_engine_copy) },
        { "packaging.windowsEngineCopyFolder", render(c.packaging.windows_engine_copy_folder) },
        { "extensions", render(c.extensions) },
        { "defaultWindowIcon", render(c.default_window_icon) },
    });
    add_permissions(out, c.permissions);
    return out;
}

}
