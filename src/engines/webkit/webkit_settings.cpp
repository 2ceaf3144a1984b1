#include "engines/webkit/webkit_settings.h"

namespace tallygrove::shell {

GObjectHandle<WebKitSettings> make_webkit_settings(ViewSettings const& settings)
{
    auto engine_settings = adopt(webkit_settings_new());
    auto* raw = engine_settings.get();
    webkit_settings_set_enable_javascript(raw, settings.scripts_enabled);
    webkit_settings_set_enable_developer_extras(raw, settings.developer_tools);
    webkit_settings_set_enable_back_forward_navigation_gestures(raw, FALSE);
    webkit_settings_set_media_playback_requires_user_gesture(raw, FALSE);
    // Camera and microphone, for the application's own pages once the user
    // allows them; the permission requests decide who gets them.
    webkit_settings_set_enable_media_stream(raw, TRUE);
    if (settings.user_agent)
        webkit_settings_set_user_agent(raw, settings.user_agent->c_str());
    return engine_settings;
}

GObjectHandle<WebKitWebsitePolicies> make_website_policies()
{
    return adopt(webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
}

}
