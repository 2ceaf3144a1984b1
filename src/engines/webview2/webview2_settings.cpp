#include "engines/webview2/webview2_settings.h"

#include "platform/windows_text.h"

#include <functional>
#include <optional>

namespace tallygrove::shell {
namespace {

// One setting: which interface carries it, and how it is set there. The
// interface is asked for once per row; rows of one interface are few.
struct SettingRow {
    char const* name;
    IID const& interface_id;
    std::function<HRESULT(void* settings)> apply;
};

template<typename Interface>
std::function<HRESULT(void*)> set_flag(HRESULT (STDMETHODCALLTYPE Interface::*put)(BOOL), bool on)
{
    return [put, on](void* settings) { return (static_cast<Interface*>(settings)->*put)(on ? TRUE : FALSE); };
}

std::vector<SettingRow> rows_for(ViewSettings const& view)
{
    std::vector<SettingRow> rows {
        { "scripts", IID_ICoreWebView2Settings,
            set_flag(&ICoreWebView2Settings::put_IsScriptEnabled, view.scripts_enabled) },
        { "status bar", IID_ICoreWebView2Settings, set_flag(&ICoreWebView2Settings::put_IsStatusBarEnabled, false) },
        { "zoom control", IID_ICoreWebView2Settings,
            set_flag(&ICoreWebView2Settings::put_IsZoomControlEnabled, view.zoom_enabled) },
        { "developer tools", IID_ICoreWebView2Settings,
            set_flag(&ICoreWebView2Settings::put_AreDevToolsEnabled, view.developer_tools) },
        // Our failure pages take the place of a page that failed: the engine's
        // own would only flash before them.
        { "built-in error page", IID_ICoreWebView2Settings,
            set_flag(&ICoreWebView2Settings::put_IsBuiltInErrorPageEnabled, false) },
        { "general autofill", IID_ICoreWebView2Settings4,
            set_flag(&ICoreWebView2Settings4::put_IsGeneralAutofillEnabled, true) },
        { "pinch zoom", IID_ICoreWebView2Settings5,
            set_flag(&ICoreWebView2Settings5::put_IsPinchZoomEnabled, view.zoom_enabled) },
        { "swipe navigation", IID_ICoreWebView2Settings6,
            set_flag(&ICoreWebView2Settings6::put_IsSwipeNavigationEnabled, false) },
        { "non-client region support", IID_ICoreWebView2Settings9,
            set_flag(&ICoreWebView2Settings9::put_IsNonClientRegionSupportEnabled, true) },
    };
    // Without one of its own, the view keeps the engine's user agent.
    if (view.user_agent) {
        auto agent = wide_from_utf8(*view.user_agent);
        rows.push_back({ "user agent", IID_ICoreWebView2Settings2, [agent](void* settings) {
                            return static_cast<ICoreWebView2Settings2*>(settings)->put_UserAgent(agent.c_str());
                        } });
    }
    // Context menus and the browser's accelerator keys stay as the engine has them.
    return rows;
}

}

Result<SettingsOutcome> apply_view_settings(ICoreWebView2Settings* settings, ViewSettings const& view)
{
    SettingsOutcome outcome;
    for (auto const& row : rows_for(view)) {
        void* level = nullptr;
        if (FAILED(settings->QueryInterface(row.interface_id, &level)) || level == nullptr) {
            outcome.skipped.push_back(row.name);
            continue;
        }
        // QueryInterface gave a reference of its own, let go of once the setting is set.
        auto held = adopt(static_cast<IUnknown*>(level));
        if (HRESULT result = row.apply(level); FAILED(result))
            return com_error(std::string("setting ") + row.name, result);
    }
    return outcome;
}

}
