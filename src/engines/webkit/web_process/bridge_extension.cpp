#include "bridge_extension.h"

namespace tallygrove::bridge_extension {
namespace {

BridgeSettings* the_settings = nullptr;
WebKitScriptWorld* the_isolated_world = nullptr;

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer)
{
    guard_requests(page);
}

void on_window_object_cleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame, gpointer)
{
    install_bridge(frame, page);
}

}

BridgeSettings const& settings()
{
    return *the_settings;
}

WebKitScriptWorld* isolated_world()
{
    return the_isolated_world;
}

std::string frame_origin(WebKitFrame* frame)
{
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, the_isolated_world);
    if (context == nullptr)
        return "null";
    std::string origin = "null";
    JSCValue* value = jsc_context_evaluate(context, "self.origin", -1);
    if (jsc_context_get_exception(context) != nullptr)
        jsc_context_clear_exception(context);
    else if (value != nullptr && jsc_value_is_string(value)) {
        char* text = jsc_value_to_string(value);
        origin = text;
        g_free(text);
    }
    if (value != nullptr)
        g_object_unref(value);
    g_object_unref(context);
    return origin;
}

}

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
    GVariant const* user_data)
{
    using namespace tallygrove::bridge_extension;
    auto* data = const_cast<GVariant*>(user_data);
    // Without its settings the module gives pages no bridge at all.
    if (data == nullptr || !g_variant_is_of_type(data, G_VARIANT_TYPE("(ssuusas)")))
        return;
    char const *key = nullptr, *address = nullptr, *name_refusal = nullptr;
    guint32 limit = 0, name_limit = 0;
    char const** reserved = nullptr;
    g_variant_get(data, "(&s&suu&s^a&s)", &key, &address, &limit, &name_limit, &name_refusal, &reserved);
    char* scheme = g_uri_parse_scheme(address);
    // Without a scheme to guard, no page gets a bridge either.
    if (scheme == nullptr)
        return;
    the_settings = new BridgeSettings { key, address, scheme, limit, name_limit, name_refusal, {} };
    for (auto** host = reserved; host != nullptr && *host != nullptr; ++host)
        the_settings->reserved_hosts.emplace_back(*host);
    g_free(reserved);
    g_free(scheme);
    g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
    the_isolated_world = webkit_script_world_new_with_name("tallygrove-bridge");
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
        G_CALLBACK(on_window_object_cleared), nullptr);
}
