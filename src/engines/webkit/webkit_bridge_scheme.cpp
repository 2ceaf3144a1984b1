#include "engines/webkit/webkit_bridge_scheme.h"

#include "bridge/bridge_protocol.h"
#include "glib/glib_callback_guard.h"
#include "bridge/page_bridge_limits.h"

#include <algorithm>
#include <optional>

namespace tallygrove::shell {
namespace {

// A body larger than this is refused unread: no page operation takes that
// much, and reading it would only make the program grow.

struct HeaderCollector {
    std::map<std::string, std::string> headers;
};

void collect_header(char const* name, char const* value, gpointer data)
{
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    auto& headers = static_cast<HeaderCollector*>(data)->headers;
    // Repeated headers are joined the way HTTP joins them.
    auto [entry, inserted] = headers.emplace(lower, value);
    if (!inserted)
        entry->second += std::string(", ") + value;
}

// The announced length, when there is one that we would read at all.
std::optional<gsize> announced_length(std::map<std::string, std::string> const& headers)
{
    auto found = headers.find("content-length");
    if (found == headers.end() || found->second.empty() || found->second.size() > 12
        || found->second.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    auto length = static_cast<gsize>(std::stoull(found->second));
    return length <= largest_protocol_body ? std::optional<gsize>(length) : std::nullopt;
}

BodyRead read_body(WebKitURISchemeRequest* request, std::optional<gsize> announced, std::string& body)
{
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    if (stream == nullptr)
        return BodyRead::Whole;
    // One block of the right size: grown step by step, a large body leaves
    // blocks of every smaller size behind in the allocator, which keeps them.
    if (announced)
        body.reserve(*announced);
    // The body is already in this process: reading it does not wait on the network.
    char chunk[64 * 1024];
    for (;;) {
        GError* raw_error = nullptr;
        gssize count = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, &raw_error);
        GErrorHandle error(raw_error);
        if (count < 0)
            return BodyRead::Failed;
        if (count == 0)
            return BodyRead::Whole;
        if (body.size() + static_cast<gsize>(count) > largest_protocol_body)
            return BodyRead::TooLarge;
        body.append(chunk, static_cast<std::size_t>(count));
    }
}

void finish_with_error(WebKitURISchemeRequest* request, char const* why)
{
    GErrorHandle error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, why));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

void finish(WebKitURISchemeRequest* request, ProtocolResponse const& response)
{
    auto* bytes = g_bytes_new(response.body.data(), response.body.size());
    auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    auto reply = adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(response.body.size())));
    webkit_uri_scheme_response_set_status(reply.get(), response.status, nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (auto const& [name, value] : response.headers) {
        if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0)
            webkit_uri_scheme_response_set_content_type(reply.get(), value.c_str());
        else
            soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    // The response takes over the headers.
    webkit_uri_scheme_response_set_http_headers(reply.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

}

BridgeScheme::BridgeScheme(BridgeEndpoint& bridge)
    : m_bridge(bridge)
    , m_waiting(PendingReplies<WebKitURISchemeRequest>::create())
{
}

void BridgeScheme::serve(WebKitWebContext* context)
{
    webkit_web_context_register_uri_scheme(context, bridge_scheme, on_request, this, nullptr);
    auto* security = webkit_web_context_get_security_manager(context);
    // A page served over HTTPS may fetch from a secure scheme only.
    webkit_security_manager_register_uri_scheme_as_secure(security, bridge_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, bridge_scheme);
}

void BridgeScheme::add_view(WebKitWebView* view, ViewIdentity identity)
{
    m_views[view] = std::move(identity);
}

void BridgeScheme::remove_view(WebKitWebView* view)
{
    m_views.erase(view);
}

void BridgeScheme::on_request(WebKitURISchemeRequest* request, gpointer self)
{
    guard_callback("the bridge's protocol handler", [&] { static_cast<BridgeScheme*>(self)->take(request); });
}

void BridgeScheme::take(WebKitURISchemeRequest* request)
{
    ProtocolRequest incoming;
    char const* method = webkit_uri_scheme_request_get_http_method(request);
    incoming.method = method != nullptr ? method : "GET";
    auto* headers = webkit_uri_scheme_request_get_http_headers(request);
    if (incoming.method != "OPTIONS") {
        // The key before anything else: a request without it has its other
        // headers and its body left unread.
        char const* key = headers != nullptr ? soup_message_headers_get_one(headers, bridge_key_header) : nullptr;
        if (!m_bridge.accepts_key(permissions::BridgeChannel::Protocol, key != nullptr ? key : "")) {
            finish_with_error(request, "refused");
            return;
        }
    }
    HeaderCollector collector;
    if (headers != nullptr)
        soup_message_headers_foreach(headers, collect_header, &collector);
    incoming.headers = std::move(collector.headers);
    if (auto found = m_views.find(webkit_uri_scheme_request_get_web_view(request)); found != m_views.end()) {
        incoming.window_label = found->second.window_label;
        incoming.view_label = found->second.view_label;
    }
    // Read only once the key has been found right; a keyless request's body
    // stays where it is.
    incoming.read_body = [request, announced = announced_length(incoming.headers)](std::string& body) {
        return read_body(request, announced, body);
    };

    auto ticket = m_waiting->hold(retain(request));
    auto start = handle_protocol_request(std::move(incoming), m_bridge, [ticket](ProtocolResponse response) {
        if (auto waiting = ticket.redeem())
            finish(waiting.get(), response);
    });
    if (start == ProtocolStart::Dropped) {
        // Finished at once, so that nothing of a dropped request is held.
        if (auto waiting = ticket.redeem())
            finish_with_error(waiting.get(), "refused");
    }
}

}
