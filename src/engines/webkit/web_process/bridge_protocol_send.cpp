#include "bridge_extension.h"

#include <cstring>

namespace tallygrove::bridge_extension {
namespace {

constexpr char sender_name[] = "tallygroveSend";

// Runs in the isolated world, whose fetch, headers and promises the page
// cannot patch; the engine adds the document's own Origin header. A
// response of any kind answers the call; a transport failure (the program
// dropped the request) leaves it unanswered, as the program meant.
constexpr char sender_source[] = R"JS(
(function () {
  const send = fetch;
  const encode = encodeURIComponent;
  return function (address, key, name, body, type, settle, refuse, ended) {
    send(address, {
      method: "POST", mode: "cors", credentials: "omit", cache: "no-store",
      headers: { "Tallygrove-Bridge-Key": key, "Tallygrove-Bridge-Command": encode(name), "Content-Type": type },
      body,
    }).then((response) => response.text().then((text) => {
      ended();
      if (response.ok) settle(text);
      else refuse(text);
    })).catch(() => ended());
  };
})()
)JS";

// The answer functions and the end function share the call; the last of
// them to be collected frees it. The request's ticket is closed as soon as
// the request has ended, before the page can see its address anywhere.
struct SharedCall {
    PendingCall* call;
    std::string ticket;
    int holders { 3 };
};

void release(gpointer data)
{
    auto* shared = static_cast<SharedCall*>(data);
    if (--shared->holders == 0) {
        close_ticket(shared->ticket);
        delete shared->call;
        delete shared;
    }
}

// The answer's text with its length: a refusal may hold NUL characters.
std::string text_of(JSCValue* value)
{
    GBytes* bytes = value != nullptr ? jsc_value_to_string_as_bytes(value) : nullptr;
    if (bytes == nullptr)
        return {};
    gsize size = 0;
    auto const* data = static_cast<char const*>(g_bytes_get_data(bytes, &size));
    std::string text(data != nullptr ? data : "", size);
    g_bytes_unref(bytes);
    return text;
}

void on_settle(JSCValue* text, gpointer data)
{
    auto json = text_of(text);
    static_cast<SharedCall*>(data)->call->settle_with_json(json.empty() ? "null" : json.c_str());
}

void on_ended(gpointer data)
{
    close_ticket(static_cast<SharedCall*>(data)->ticket);
}

void on_refuse(JSCValue* text, gpointer data)
{
    static_cast<SharedCall*>(data)->call->refuse(text_of(text));
}

JSCValue* sender_in(JSCContext* context)
{
    JSCValue* sender = jsc_context_get_value(context, sender_name);
    if (sender != nullptr && jsc_value_is_function(sender))
        return sender;
    if (sender != nullptr)
        g_object_unref(sender);
    sender = jsc_context_evaluate(context, sender_source, -1);
    if (jsc_context_get_exception(context) != nullptr || sender == nullptr || !jsc_value_is_function(sender)) {
        jsc_context_clear_exception(context);
        if (sender != nullptr)
            g_object_unref(sender);
        return nullptr;
    }
    jsc_context_set_value(context, sender_name, sender);
    return sender;
}

}

void send_over_protocol(WebKitFrame* frame, PendingCall* call, std::string const& name, GBytes* body, bool binary)
{
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, isolated_world());
    JSCValue* sender = context != nullptr ? sender_in(context) : nullptr;
    auto ticket = sender != nullptr ? open_ticket() : std::nullopt;
    if (!ticket) {
        g_bytes_unref(body);
        if (sender != nullptr)
            g_object_unref(sender);
        if (context != nullptr)
            g_object_unref(context);
        delete call;
        return;
    }
    auto const address = ticketed_address(*ticket);
    auto* shared = new SharedCall { call, *ticket };
    JSCValue* settle = jsc_value_new_function(context, "settle", G_CALLBACK(on_settle), shared, release,
        G_TYPE_NONE, 1, JSC_TYPE_VALUE);
    JSCValue* refuse = jsc_value_new_function(context, "refuse", G_CALLBACK(on_refuse), shared, release,
        G_TYPE_NONE, 1, JSC_TYPE_VALUE);
    // The name with its length, NUL characters and all.
    GBytes* name_bytes = g_bytes_new(name.data(), name.size());
    JSCValue* name_value = jsc_value_new_string_from_bytes(context, name_bytes);
    g_bytes_unref(name_bytes);
    JSCValue* ended = jsc_value_new_function(context, "ended", G_CALLBACK(on_ended), shared, release, G_TYPE_NONE, 0);
    gsize size = 0;
    auto const* data = g_bytes_get_data(body, &size);
    // Copied into memory of the engine's own: it refuses to lend out buffers
    // that live outside its caged heap.
    JSCValue* buffer = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, size);
    if (size > 0) {
        gsize length = 0;
        memcpy(jsc_value_typed_array_get_data(buffer, &length), data, size);
    }
    // Let go of before the fetch makes its own copy of the buffer: the
    // engine holds enough copies of a large request on its way already.
    g_bytes_unref(body);
    JSCValue* ignored = jsc_value_function_call(sender, G_TYPE_STRING, address.c_str(),
        G_TYPE_STRING, settings().key.c_str(), JSC_TYPE_VALUE, name_value, JSC_TYPE_VALUE, buffer, G_TYPE_STRING,
        binary ? "application/octet-stream" : "application/json", JSC_TYPE_VALUE, settle, JSC_TYPE_VALUE, refuse, JSC_TYPE_VALUE, ended,
        G_TYPE_NONE);
    if (jsc_context_get_exception(context) != nullptr)
        jsc_context_clear_exception(context);
    if (ignored != nullptr)
        g_object_unref(ignored);
    g_object_unref(buffer);
    g_object_unref(name_value);
    g_object_unref(ended);
    g_object_unref(refuse);
    g_object_unref(settle);
    g_object_unref(sender);
    g_object_unref(context);
}

}
