#include "bridge_extension.h"

#include <cstring>
#include <utility>

namespace tallygrove::bridge_extension {
namespace {

constexpr char bridge_global[] = "__TALLYGROVE_BRIDGE__";

// A page that calls without waiting for its answers makes the engine hold
// a promise and its two settling functions for each call until the answer
// comes, and answers can only come once the page's script yields. Beyond
// this many waiting calls a document's next call is refused here, at once,
// which bounds what a page can make this process hold: each waiting call
// costs a little over 1 kB, so the bound is about 13 MB, and a flood of
// 100,000 calls spends 2 s instead of 4 in sending and is answered within
// 0.2 s of its end instead of 1.5 s. A page that awaits its calls, or sends
// them in bursts of a few thousand, never meets the bound.
constexpr std::size_t most_waiting_calls = 10000;
constexpr char too_many_waiting[] = "Too many bridge requests are waiting; try again later.";

std::string valid_utf8(char const* text)
{
    if (text == nullptr)
        return {};
    if (g_utf8_validate(text, -1, nullptr))
        return text;
    char* fixed = g_utf8_make_valid(text, -1);
    std::string result(fixed);
    g_free(fixed);
    return result;
}

// The UTF-8 text of `size` bytes at `data`, NUL characters included, with
// whatever is not UTF-8 made so.
std::string valid_utf8(char const* data, gsize size)
{
    if (g_utf8_validate_len(data, size, nullptr))
        return std::string(data, size);
    // Made valid between the NULs, which the repair would take for errors.
    std::string result;
    for (gsize at = 0; at <= size;) {
        auto const* nul = static_cast<char const*>(std::memchr(data + at, '\0', size - at));
        gsize const end = nul != nullptr ? static_cast<gsize>(nul - data) : size;
        char* fixed = g_utf8_make_valid(data + at, static_cast<gssize>(end - at));
        result += fixed;
        g_free(fixed);
        if (nul == nullptr)
            break;
        result += '\0';
        at = end + 1;
    }
    return result;
}

// String(value), as the page would get it, NUL characters and all; a value
// that throws on the way (a Symbol) gives the empty name, which nothing
// answers to.
std::string text_of(JSCContext* context, JSCValue* value)
{
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    if (jsc_context_get_exception(context) != nullptr)
        jsc_context_clear_exception(context);
    if (bytes == nullptr)
        return {};
    gsize size = 0;
    auto const* data = static_cast<char const*>(g_bytes_get_data(bytes, &size));
    std::string result = data != nullptr ? valid_utf8(data, size) : std::string();
    g_bytes_unref(bytes);
    return result;
}

void take_executor(JSCValue* resolve, JSCValue* reject, gpointer data)
{
    auto* call = static_cast<PendingCall*>(data);
    call->resolve = static_cast<JSCValue*>(g_object_ref(resolve));
    call->reject = static_cast<JSCValue*>(g_object_ref(reject));
}

void free_binding(gpointer data)
{
    auto* binding = static_cast<FrameBinding*>(data);
    g_weak_ref_clear(&binding->frame);
    g_weak_ref_clear(&binding->page);
    delete binding;
}

GBytes* binary_of(JSCValue* value)
{
    gsize size = 0;
    gpointer data = nullptr;
    if (jsc_value_is_array_buffer(value))
        data = jsc_value_array_buffer_get_data(value, &size);
    else if (jsc_value_is_typed_array(value))
        data = jsc_value_typed_array_get_data(value, &size);
    else
        return nullptr;
    // A typed array reports its length in elements; the bytes are what go.
    if (jsc_value_is_typed_array(value))
        size = jsc_value_typed_array_get_size(value);
    return g_bytes_new(data, size);
}

// Whether the frame still shows the document this bridge function was made
// for. A function kept by another script of the same origin outlives its
// document; were it to send for the frame's next document, its requests
// would travel with that document's origin on the protocol channel, whose
// fetch runs in whatever document the frame holds now. A native function
// runs in the context of its own global object, so the frame holds our
// document exactly when its global object, in the page's world, is that one.
// The engine keeps one context object for each global object, which makes
// the comparison one of pointers.
bool frame_holds_document_of(WebKitFrame* frame, JSCContext* calling)
{
    JSCContext* current = webkit_frame_get_js_context_for_script_world(frame, webkit_script_world_get_default());
    bool same = current != nullptr && current == calling;
    if (current != nullptr)
        g_object_unref(current);
    return same;
}

// The arguments as they will travel: JSON text, or the bytes of a binary
// value. Making it runs page code (toJSON, getters), which may do anything
// to the frame, so it is made before the frame is looked at at all.
struct PreparedArguments {
    enum class Form { Json, Binary };
    Form form { Form::Json };
    GBytes* bytes { nullptr };

    PreparedArguments() = default;
    PreparedArguments(PreparedArguments const&) = delete;
    PreparedArguments& operator=(PreparedArguments const&) = delete;
    ~PreparedArguments()
    {
        if (bytes != nullptr)
            g_bytes_unref(bytes);
    }
};

// Fills `prepared`; false, with `why` set, for a value JSON cannot express.
bool prepare_arguments(JSCContext* context, JSCValue* payload, PreparedArguments& prepared, std::string& why)
{
    if (payload != nullptr && (prepared.bytes = binary_of(payload)) != nullptr) {
        prepared.form = PreparedArguments::Form::Binary;
        return true;
    }
    char* json = payload != nullptr && !jsc_value_is_undefined(payload) ? jsc_value_to_json(payload, 0) : nullptr;
    if (JSCException* failure = jsc_context_get_exception(context)) {
        why = std::string("invalid arguments: ") + valid_utf8(jsc_exception_get_message(failure));
        jsc_context_clear_exception(context);
        g_free(json);
        return false;
    }
    if (json == nullptr) {
        prepared.bytes = g_bytes_new_static("null", 4);
        return true;
    }
    gsize length = std::strlen(json);
    if (g_utf8_validate(json, static_cast<gssize>(length), nullptr)) {
        // The engine's text is handed on as it is: a copy of our own on the
        // way would add its whole size to the peak again.
        prepared.bytes = g_bytes_new_take(json, length);
        return true;
    }
    std::string fixed = valid_utf8(json);
    g_free(json);
    prepared.bytes = g_bytes_new(fixed.data(), fixed.size());
    return true;
}

// Sends a request: as a message when it is small JSON, over the protocol
// when it is large or binary.
void send_prepared(PreparedArguments& prepared, WebKitFrame* frame, WebKitWebPage* page,
    FrameBinding const& binding, PendingCall* call, std::string const& name)
{
    gsize length = 0;
    auto const* data = static_cast<char const*>(g_bytes_get_data(prepared.bytes, &length));
    bool const binary = prepared.form == PreparedArguments::Form::Binary;
    if (binary || name.size() + length > settings().message_limit) {
        send_over_protocol(frame, call, name, std::exchange(prepared.bytes, nullptr), binary);
        return;
    }
    send_as_message(page, call, name, binding.origin, std::string(data, length));
}

JSCValue* invoke(GPtrArray* arguments, gpointer data)
{
    auto* binding = static_cast<FrameBinding*>(data);
    JSCContext* context = jsc_context_get_current();
    auto* call = new PendingCall(binding->waiting);
    JSCValue* promise = jsc_value_new_promise(context, take_executor, call);
    if (*binding->waiting > most_waiting_calls) {
        call->refuse(too_many_waiting);
        delete call;
        return promise;
    }

    // Everything that may run page code comes first: the name's and the
    // arguments' conversions can remove the frame, or move it on to another
    // document. Only then is the frame looked up again, through its weak
    // reference: a frame that page code took away is gone by now, and one
    // that moved on holds another document.
    std::string name = arguments->len > 0 ? text_of(context, static_cast<JSCValue*>(arguments->pdata[0])) : "undefined";
    if (name.size() > settings().name_limit) {
        // Refused here, before its arguments are even looked at: a name this
        // long names nothing, and carrying it would only make the program grow.
        call->refuse(settings().name_refusal);
        delete call;
        return promise;
    }
    JSCValue* payload = arguments->len > 1 ? static_cast<JSCValue*>(arguments->pdata[1]) : nullptr;
    PreparedArguments prepared;
    std::string why;
    if (!prepare_arguments(context, payload, prepared, why)) {
        call->refuse(why);
        delete call;
        return promise;
    }

    auto* frame = static_cast<WebKitFrame*>(g_weak_ref_get(&binding->frame));
    auto* page = static_cast<WebKitWebPage*>(g_weak_ref_get(&binding->page));
    if (frame == nullptr || page == nullptr || !frame_holds_document_of(frame, context)) {
        // The document is going away, or has gone: nobody is left to answer
        // for it, and nothing is sent in its name.
        delete call;
    } else {
        send_prepared(prepared, frame, page, *binding, call, name);
    }
    if (frame != nullptr)
        g_object_unref(frame);
    if (page != nullptr)
        g_object_unref(page);
    return promise;
}

}

PendingCall::PendingCall(std::shared_ptr<std::size_t> waiting)
    : m_waiting(std::move(waiting))
{
    ++*m_waiting;
}

PendingCall::~PendingCall()
{
    --*m_waiting;
    if (resolve != nullptr)
        g_object_unref(resolve);
    if (reject != nullptr)
        g_object_unref(reject);
}

void PendingCall::settle_with_json(char const* json_text)
{
    if (resolve == nullptr)
        return;
    JSCContext* context = jsc_value_get_context(resolve);
    JSCValue* value = jsc_value_new_from_json(context, json_text);
    if (value == nullptr || jsc_context_get_exception(context) != nullptr) {
        jsc_context_clear_exception(context);
        if (value != nullptr)
            g_object_unref(value);
        value = jsc_value_new_undefined(context);
    }
    finish(resolve, value);
}

void PendingCall::refuse(std::string const& text)
{
    if (reject == nullptr)
        return;
    JSCContext* context = jsc_value_get_context(reject);
    GBytes* bytes = g_bytes_new(text.data(), text.size());
    // A refusal is a plain string, not an Error: the page compares texts.
    finish(reject, jsc_value_new_string_from_bytes(context, bytes));
    g_bytes_unref(bytes);
}

void PendingCall::finish(JSCValue* settle, JSCValue* value)
{
    JSCValue* ignored = jsc_value_function_call(settle, JSC_TYPE_VALUE, value, G_TYPE_NONE);
    if (ignored != nullptr)
        g_object_unref(ignored);
    g_object_unref(value);
    // Settled once: neither function is called again.
    g_clear_object(&resolve);
    g_clear_object(&reject);
}

void install_bridge(WebKitFrame* frame, WebKitWebPage* page)
{
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, webkit_script_world_get_default());
    if (context == nullptr)
        return;
    auto* binding = new FrameBinding();
    g_weak_ref_init(&binding->frame, frame);
    g_weak_ref_init(&binding->page, page);
    // The engine tells us of the new document's window once that document
    // is the frame's, before any of its scripts runs.
    binding->origin = frame_origin(frame);
    JSCValue* function = jsc_value_new_function_variadic(context, "invoke", G_CALLBACK(invoke), binding,
        free_binding, JSC_TYPE_VALUE);
    JSCValue* bridge = jsc_value_new_object(context, nullptr, nullptr);
    jsc_value_object_define_property_data(bridge, "invoke", JSC_VALUE_PROPERTY_ENUMERABLE, function);
    JSCValue* global = jsc_context_get_global_object(context);
    // Neither writable nor configurable: the page can neither replace the
    // bridge nor take it away and put its own in its place.
    jsc_value_object_define_property_data(global, bridge_global, static_cast<JSCValuePropertyFlags>(0), bridge);
    if (jsc_context_get_exception(context) != nullptr)
        jsc_context_clear_exception(context);
    g_object_unref(global);
    g_object_unref(bridge);
    g_object_unref(function);
    g_object_unref(context);
}

}
