#include "bridge_extension.h"

#include <memory>
#include <utility>
#include <vector>

namespace tallygrove::bridge_extension {
namespace {

constexpr char requests_message[] = "tallygrove.bridge.requests";
constexpr char batch_data_key[] = "tallygrove-bridge-batch";

// A batch leaves as soon as it holds this many requests or this many bytes
// of arguments, so that a page calling in one long loop still sends as it
// goes and no message grows without bound. Below these, everything a page
// asks during one turn of the main loop goes as one message, which costs the
// engine one round trip instead of one for each request.
constexpr std::size_t largest_batch_count = 500;
constexpr gsize largest_batch_bytes = 1024 * 1024;

// The requests a page has made since its last batch left.
struct OpenBatch {
    // The page owns the batch, through its data, so it outlives the batch.
    WebKitWebPage* page { nullptr };
    GVariantBuilder requests;
    std::vector<PendingCall*> calls;
    gsize bytes { 0 };
    guint flush_source { 0 };
};

// A batch on its way, each call at its request's place. The program answers
// a batch once it has answered every request in it that it accepted; a call
// it did not answer (a dropped request) is freed unsettled.
struct SentBatch {
    std::vector<PendingCall*> calls;

    ~SentBatch()
    {
        for (auto* call : calls)
            delete call;
    }
};

void settle_each(SentBatch& sent, GVariant* answers)
{
    GVariantIter iter;
    g_variant_iter_init(&iter, answers);
    guint32 index = 0;
    gboolean ok = FALSE;
    GVariant* text = nullptr;
    while (g_variant_iter_next(&iter, "(ub@ay)", &index, &ok, &text)) {
        gsize size = 0;
        auto const* bytes = static_cast<char const*>(g_variant_get_fixed_array(text, &size, 1));
        std::string answer(bytes != nullptr ? bytes : "", size);
        g_variant_unref(text);
        if (index >= sent.calls.size() || sent.calls[index] == nullptr)
            continue;
        // Taken out first: a call is settled at most once, even if an answer names it twice.
        std::unique_ptr<PendingCall> call(std::exchange(sent.calls[index], nullptr));
        if (ok)
            call->settle_with_json(answer.c_str());
        else
            call->refuse(answer);
    }
}

void on_batch_reply(GObject* source, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<SentBatch> sent(static_cast<SentBatch*>(data));
    GError* error = nullptr;
    WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
    if (reply == nullptr) {
        // Every request of the batch was dropped, or the view is gone: the
        // page's calls stay unanswered.
        g_clear_error(&error);
        return;
    }
    GVariant* answers = webkit_user_message_get_parameters(reply);
    if (answers != nullptr && g_variant_is_of_type(answers, G_VARIANT_TYPE("a(ubay)")))
        settle_each(*sent, answers);
    g_object_unref(reply);
}

void send_batch(OpenBatch& batch)
{
    if (batch.flush_source != 0)
        g_source_remove(std::exchange(batch.flush_source, 0u));
    if (batch.calls.empty())
        return;
    GVariant* requests = g_variant_builder_end(&batch.requests);
    g_variant_builder_init(&batch.requests, G_VARIANT_TYPE("a(sayss)"));
    auto* sent = new SentBatch { std::exchange(batch.calls, {}) };
    batch.bytes = 0;
    webkit_web_page_send_message_to_view(batch.page, webkit_user_message_new(requests_message, requests), nullptr,
        on_batch_reply, sent);
}

gboolean on_turn_ended(gpointer data)
{
    auto* batch = static_cast<OpenBatch*>(data);
    batch->flush_source = 0;
    send_batch(*batch);
    return G_SOURCE_REMOVE;
}

void free_batch(gpointer data)
{
    auto* batch = static_cast<OpenBatch*>(data);
    if (batch->flush_source != 0)
        g_source_remove(batch->flush_source);
    g_variant_builder_clear(&batch->requests);
    for (auto* call : batch->calls)
        delete call;
    delete batch;
}

OpenBatch& open_batch_of(WebKitWebPage* page)
{
    if (auto* batch = static_cast<OpenBatch*>(g_object_get_data(G_OBJECT(page), batch_data_key)))
        return *batch;
    auto* batch = new OpenBatch();
    batch->page = page;
    g_variant_builder_init(&batch->requests, G_VARIANT_TYPE("a(sayss)"));
    g_object_set_data_full(G_OBJECT(page), batch_data_key, batch, free_batch);
    return *batch;
}

}

void send_as_message(WebKitWebPage* page, PendingCall* call, std::string const& name, std::string const& origin,
    std::string const& arguments_json)
{
    auto& batch = open_batch_of(page);
    // The name goes with its length: it may hold NUL characters, which a
    // string of the message would end at.
    g_variant_builder_add(&batch.requests, "(s@ayss)", settings().key.c_str(),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, name.data(), name.size(), 1), origin.c_str(),
        arguments_json.c_str());
    batch.calls.push_back(call);
    batch.bytes += name.size() + origin.size() + arguments_json.size();
    if (batch.calls.size() >= largest_batch_count || batch.bytes >= largest_batch_bytes)
        send_batch(batch);
    else if (batch.flush_source == 0)
        // The page's script runs to its end before the loop turns again.
        batch.flush_source = g_idle_add_full(G_PRIORITY_DEFAULT, on_turn_ended, &batch, nullptr);
}

}
