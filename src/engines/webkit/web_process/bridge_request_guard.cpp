#include "bridge_extension.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <sys/random.h>
#include <unordered_set>

namespace tallygrove::bridge_extension {
namespace {

constexpr char dropped_message[] = "tallygrove.bridge.dropped";
constexpr char ticket_parameter[] = "?ticket=";
constexpr std::size_t ticket_bytes = 16;

// The tickets of our own requests to the bridge's scheme that are on their
// way. Only this thread (the web process's main thread) touches them.
std::unordered_set<std::string>& open_tickets()
{
    static auto* tickets = new std::unordered_set<std::string>();
    return *tickets;
}

// The ticket in a request's address, if it has one.
std::string_view ticket_of(std::string_view uri)
{
    auto const at = uri.find(ticket_parameter);
    if (at == std::string_view::npos)
        return {};
    return uri.substr(at + std::strlen(ticket_parameter));
}

// A request to the bridge's scheme goes on only when it is one of ours.
// The engine shows this process neither the method nor the headers of a
// request to a scheme that is not HTTP, so the key cannot be looked at
// here; our own requests carry a ticket in their address instead, one that
// is drawn afresh for each and is good only while that request is on its
// way. The program still drops anything without the key, but the engine
// copies a request's whole body into the program before the program sees
// it; stopped here, a page's own request costs the program nothing. The
// drop is still the program's to report, so it is told of it.
bool stop_unticketed(WebKitWebPage* page, char const* uri)
{
    auto const ticket = ticket_of(uri);
    if (!ticket.empty() && open_tickets().contains(std::string(ticket)))
        return false;
    webkit_web_page_send_message_to_view(page, webkit_user_message_new(dropped_message, nullptr), nullptr, nullptr,
        nullptr);
    return true;
}

// Whether `uri` names a host that only the shell may answer for. The engine
// sends every "*.localhost" name to this machine, where any local program
// could answer; a page from there would pass for one of the program's own.
// The engine hands its addresses over normalised, the host in lower case; a
// final dot names the same host to the resolver.
bool to_reserved_host(char const* uri)
{
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NON_DNS, nullptr);
    if (parsed == nullptr)
        return false;
    std::string host = g_uri_get_host(parsed) != nullptr ? g_uri_get_host(parsed) : "";
    g_uri_unref(parsed);
    for (auto& c : host)
        c = g_ascii_tolower(c);
    if (!host.empty() && host.back() == '.')
        host.pop_back();
    for (auto const& reserved : settings().reserved_hosts) {
        if (host == reserved)
            return true;
    }
    return false;
}

gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse*, gpointer)
{
    char const* uri = webkit_uri_request_get_uri(request);
    if (uri == nullptr)
        return FALSE;
    // A navigation, a frame or anything a page loads: none of it goes there.
    if (to_reserved_host(uri))
        return TRUE;
    char* scheme = g_uri_parse_scheme(uri);
    bool const to_bridge = scheme != nullptr && g_ascii_strcasecmp(scheme, settings().protocol_scheme.c_str()) == 0;
    g_free(scheme);
    return to_bridge && stop_unticketed(page, uri) ? TRUE : FALSE;
}

}

std::optional<std::string> open_ticket()
{
    unsigned char bytes[ticket_bytes];
    for (gsize filled = 0; filled < sizeof bytes;) {
        auto const drawn = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (drawn < 0 && errno == EINTR)
            continue;
        if (drawn <= 0)
            return std::nullopt;
        filled += static_cast<gsize>(drawn);
    }
    std::string ticket;
    for (auto byte : bytes) {
        static constexpr char digits[] = "0123456789abcdef";
        ticket += digits[byte >> 4];
        ticket += digits[byte & 0xF];
    }
    open_tickets().insert(ticket);
    return ticket;
}

std::string ticketed_address(std::string const& ticket)
{
    return settings().protocol_address + ticket_parameter + ticket;
}

void close_ticket(std::string const& ticket)
{
    open_tickets().erase(ticket);
}

void guard_requests(WebKitWebPage* page)
{
    g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
}

}
