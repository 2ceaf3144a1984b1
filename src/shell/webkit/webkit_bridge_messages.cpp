#include "shell/webkit/webkit_bridge_messages.h"

#include "base/exception_boundary.h"
#include "shell/gtk/gtk_callback_guard.h"

namespace tallygrove::shell {
namespace {

std::string valid_utf8(std::string const& text)
{
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return text;
    GCharHandle fixed(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
    return fixed.get();
}

}

GVariant* bridge_answer_parameters(BridgeAnswer const& answer)
{
    auto text = valid_utf8(answer.text);
    return g_variant_new("(bs)", answer.kind == BridgeAnswer::Kind::Result, text.c_str());
}

BridgeMessageLink::BridgeMessageLink(WebKitWebView* view, ViewIdentity identity, BridgeEndpoint& bridge)
    : m_view(view)
    , m_identity(std::move(identity))
    , m_bridge(bridge)
    , m_waiting(PendingReplies<WebKitUserMessage>::create())
{
    m_handler = g_signal_connect(view, "user-message-received", G_CALLBACK(on_message), this);
}

BridgeMessageLink::~BridgeMessageLink()
{
    if (m_handler != 0 && g_signal_handler_is_connected(m_view, m_handler))
        g_signal_handler_disconnect(m_view, m_handler);
}

gboolean BridgeMessageLink::on_message(WebKitWebView*, WebKitUserMessage* message, gpointer self)
{
    bool taken = false;
    guard_callback("the bridge's message handler", [&] { taken = static_cast<BridgeMessageLink*>(self)->take(message); });
    return taken ? TRUE : FALSE;
}

bool BridgeMessageLink::take(WebKitUserMessage* message)
{
    if (g_strcmp0(webkit_user_message_get_name(message), bridge_request_message) != 0)
        return false;
    GVariant* parameters = webkit_user_message_get_parameters(message);
    // Only our extension sends this name; anything else shaped otherwise is
    // not a request, and gets no answer.
    if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssss)")))
        return true;
    char const *key = nullptr, *name = nullptr, *origin = nullptr, *arguments = nullptr;
    g_variant_get(parameters, "(&s&s&s&s)", &key, &name, &origin, &arguments);

    BridgeCall call;
    call.request = permissions::BridgeRequest {
        .channel = permissions::BridgeChannel::Message,
        .key = key,
        .name = name,
        .origin = { permissions::OfferedOrigin::State::Present, origin },
        .window_label = m_identity.window_label,
        .view_label = m_identity.view_label,
    };
    call.arguments = { BridgeArguments::Form::Json, arguments };

    auto ticket = m_waiting->hold(retain(message));
    auto accepted = m_bridge.handle(std::move(call), [ticket](BridgeAnswer answer) {
        auto waiting = ticket.redeem();
        if (!waiting)
            return;
        webkit_user_message_send_reply(waiting.get(),
            webkit_user_message_new(bridge_answer_message, bridge_answer_parameters(answer)));
    });
    // A dropped request gets no reply at all, and nothing of it is kept.
    if (accepted == BridgeAcceptance::Dropped)
        static_cast<void>(ticket.redeem());
    return true;
}

}
