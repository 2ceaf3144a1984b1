#include "engines/webkit/webkit_bridge_messages.h"

#include "base/exception_boundary.h"
#include "glib/glib_callback_guard.h"

#include <vector>

namespace tallygrove::shell {
namespace {

// The text with whatever is not UTF-8 made so; NUL characters stay, since a
// refusal names the operation exactly as the page sent it.
std::string valid_utf8(std::string const& text)
{
    if (g_utf8_validate_len(text.data(), text.size(), nullptr))
        return text;
    std::string result;
    std::size_t at = 0;
    for (;;) {
        auto const end = std::min(text.find('\0', at), text.size());
        GCharHandle fixed(g_utf8_make_valid(text.data() + at, static_cast<gssize>(end - at)));
        result += fixed.get();
        if (end == text.size())
            return result;
        result += '\0';
        at = end + 1;
    }
}

GVariant* bytes_of(std::string const& text)
{
    return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, text.data(), text.size(), 1);
}

struct IndexedAnswer {
    guint32 index;
    BridgeAnswer answer;
};

// The answers to one batch of a page's requests, gathered until every
// request the bridge accepted has one; then they go back together as the
// batch's one reply. Answers come on the loop thread only, but the last
// holder may let go of this on a worker, so it holds no engine object: the
// message waits in the link's table.
class BatchAnswers {
public:
    explicit BatchAnswers(PendingReplies<WebKitUserMessage>::Ticket ticket)
        : m_ticket(std::move(ticket))
    {
    }

    void expect() { ++m_unanswered; }
    void not_expected() { --m_unanswered; }

    void add(guint32 index, BridgeAnswer answer)
    {
        m_answers.push_back({ index, std::move(answer) });
        if (--m_unanswered == 0 && !m_judging)
            reply();
    }

    // Every request has been judged; the answers given at once may be all of them.
    void judged(std::size_t accepted)
    {
        m_judging = false;
        if (accepted == 0) {
            // Every request was dropped: no reply at all, and nothing kept.
            static_cast<void>(m_ticket.redeem());
            return;
        }
        if (m_unanswered == 0)
            reply();
    }

private:
    void reply()
    {
        auto waiting = m_ticket.redeem();
        if (!waiting)
            return;
        GVariantBuilder answers;
        g_variant_builder_init(&answers, G_VARIANT_TYPE("a(ubay)"));
        for (auto const& [index, answer] : m_answers)
            g_variant_builder_add(&answers, "(ub@ay)", index, answer.kind == BridgeAnswer::Kind::Result,
                bytes_of(valid_utf8(answer.text)));
        m_answers.clear();
        webkit_user_message_send_reply(waiting.get(),
            webkit_user_message_new(bridge_answers_message, g_variant_builder_end(&answers)));
    }

    PendingReplies<WebKitUserMessage>::Ticket m_ticket;
    std::vector<IndexedAnswer> m_answers;
    std::size_t m_unanswered { 0 };
    bool m_judging { true };
};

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

BridgeCall BridgeMessageLink::call_of(char const* key, std::string name, char const* origin, char const* arguments) const
{
    BridgeCall call;
    call.request = permissions::BridgeRequest {
        .channel = permissions::BridgeChannel::Message,
        .key = key,
        .name = std::move(name),
        .origin = { permissions::OfferedOrigin::State::Present, origin },
        .window_label = m_identity.window_label,
        .view_label = m_identity.view_label,
    };
    call.arguments = { BridgeArguments::Form::Json, arguments, nullptr };
    return call;
}

bool BridgeMessageLink::take(WebKitUserMessage* message)
{
    char const* kind = webkit_user_message_get_name(message);
    if (g_strcmp0(kind, bridge_dropped_message) == 0) {
        m_bridge.report_dropped(permissions::BridgeChannel::Protocol);
        return true;
    }
    if (g_strcmp0(kind, bridge_requests_message) != 0)
        return false;
    GVariant* requests = webkit_user_message_get_parameters(message);
    // Only our extension sends this name; anything else shaped otherwise is
    // not a batch of requests, and gets no answer.
    if (requests == nullptr || !g_variant_is_of_type(requests, G_VARIANT_TYPE("a(sayss)")))
        return true;

    // Each request is judged on its own, exactly as if it had come alone: a
    // wrong key drops that request and no other.
    auto batch = std::make_shared<BatchAnswers>(m_waiting->hold(retain(message)));
    GVariantIter iter;
    g_variant_iter_init(&iter, requests);
    char const *key = nullptr, *origin = nullptr, *arguments = nullptr;
    GVariant* name = nullptr;
    guint32 index = 0;
    std::size_t accepted = 0;
    for (; g_variant_iter_next(&iter, "(&s@ay&s&s)", &key, &name, &origin, &arguments); ++index) {
        // The name comes with its length: it may hold NUL characters.
        gsize size = 0;
        auto const* bytes = static_cast<char const*>(g_variant_get_fixed_array(name, &size, 1));
        std::string name_text(bytes != nullptr ? bytes : "", size);
        g_variant_unref(name);
        batch->expect();
        auto verdict = m_bridge.handle(call_of(key, std::move(name_text), origin, arguments),
            [batch, index](BridgeAnswer answer) { batch->add(index, std::move(answer)); });
        if (verdict == BridgeAcceptance::Dropped)
            batch->not_expected();
        else
            ++accepted;
    }
    batch->judged(accepted);
    return true;
}

}
