#include "config/window_settings.h"

#include <cstdio>
#include <type_traits>

namespace tallygrove {
namespace {

std::string render(bool flag) { return flag ? "on" : "off"; }

std::string render(double number)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", number);
    return text;
}

std::string render(std::string const& text) { return "\"" + text + "\""; }

std::string render(StartAddress const& address)
{
    return std::visit(
        [](auto const& value) -> std::string {
            using Kind = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Kind, ExternalAddress>)
                return "external " + value.url.href();
            else if constexpr (std::is_same_v<Kind, PackagedPage>)
                return "packaged " + value.path;
            else
                return "custom-protocol " + value.url.href();
        },
        address);
}

std::string render(Theme theme) { return theme == Theme::Dark ? "dark" : "light"; }

std::string render(TitleBarStyle style)
{
    switch (style) {
    case TitleBarStyle::Visible:
        return "visible";
    case TitleBarStyle::Transparent:
        return "transparent";
    case TitleBarStyle::Overlay:
        return "overlay";
    }
    return "unknown";
}

std::string render(ScrollBarStyle style)
{
    return style == ScrollBarStyle::Default ? "default" : "fluent-overlay";
}

std::string render(BackgroundThrottling policy)
{
    switch (policy) {
    case BackgroundThrottling::Disabled:
        return "disabled";
    case BackgroundThrottling::Suspend:
        return "suspend";
    case BackgroundThrottling::Throttle:
        return "throttle";
    }
    return "unknown";
}

std::string render(PreventOverflow policy)
{
    return policy == PreventOverflow::Enabled ? "enabled" : "with-margin";
}

std::string render(LogicalPoint point) { return render(point.x) + "," + render(point.y); }

std::string render(Rgba colour)
{
    char text[32];
    std::snprintf(text, sizeof text, "rgba(%u,%u,%u,%u)", colour.red, colour.green, colour.blue, colour.alpha);
    return text;
}

std::string render(std::array<std::uint8_t, 16> const& bytes)
{
    std::string text;
    for (auto byte : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

template<typename T>
std::string render(std::optional<T> const& value)
{
    return value ? render(*value) : "absent";
}

}

std::vector<WindowSetting> window_settings(WindowDefinition const& d)
{
    return {
        { "label", render(d.label) },
        { "create", render(d.create) },
        { "url", render(d.url) },
        { "title", render(d.title) },
        { "width", render(d.width) },
        { "height", render(d.height) },
        { "minWidth", render(d.min_width) },
        { "minHeight", render(d.min_height) },
        { "maxWidth", render(d.max_width) },
        { "maxHeight", render(d.max_height) },
        { "x", render(d.x) },
        { "y", render(d.y) },
        { "center", render(d.center) },
        { "resizable", render(d.resizable) },
        { "maximizable", render(d.maximizable) },
        { "minimizable", render(d.minimizable) },
        { "closable", render(d.closable) },
        { "decorations", render(d.decorations) },
        { "visible", render(d.visible) },
        { "focus", render(d.focus) },
        { "focusable", render(d.focusable) },
        { "fullscreen", render(d.fullscreen) },
        { "maximized", render(d.maximized) },
        { "shadow", render(d.shadow) },
        { "dragDropEnabled", render(d.drag_drop_enabled) },
        { "zoomHotkeysEnabled", render(d.zoom_hotkeys_enabled) },
        { "devtools", render(d.devtools) },
        { "javascriptDisabled", render(d.javascript_disabled) },
        { "generalAutofillEnabled", render(d.general_autofill_enabled) },
        { "incognito", render(d.incognito) },
        { "dataDirectory", render(d.data_directory) },
        { "userAgent", render(d.user_agent) },
        { "additionalBrowserArgs", render(d.additional_browser_args) },
        { "proxyUrl", render(d.proxy_url) },
        { "theme", render(d.theme) },
        { "backgroundColor", render(d.background_color) },
        { "useHttpsScheme", render(d.use_https_scheme) },
        { "alwaysOnBottom", render(d.always_on_bottom) },
        { "alwaysOnTop", render(d.always_on_top) },
        { "visibleOnAllWorkspaces", render(d.visible_on_all_workspaces) },
        { "contentProtected", render(d.content_protected) },
        { "skipTaskbar", render(d.skip_taskbar) },
        { "transparent", render(d.transparent) },
        { "hiddenTitle", render(d.hidden_title) },
        { "acceptFirstMouse", render(d.accept_first_mouse) },
        { "browserExtensionsEnabled", render(d.browser_extensions_enabled) },
        { "disableInputAccessoryView", render(d.disable_input_accessory_view) },
        { "preventOverflow", render(d.prevent_overflow) },
        { "windowClassname", render(d.window_classname) },
        { "trafficLightPosition", render(d.traffic_light_position) },
        { "tabbingIdentifier", render(d.tabbing_identifier) },
        { "windowEffects", render(d.window_effects) },
        { "parent", render(d.parent) },
        { "backgroundThrottling", render(d.background_throttling) },
        { "dataStoreIdentifier", render(d.data_store_identifier) },
        { "activityName", render(d.activity_name) },
        { "createdByActivityName", render(d.created_by_activity_name) },
        { "requestedBySceneIdentifier", render(d.requested_by_scene_identifier) },
        { "titleBarStyle", render(d.title_bar_style) },
        { "scrollBarStyle", render(d.scroll_bar_style) },
        { "allowLinkPreview", render(d.allow_link_preview) },
    };
}

}
