#include "shell/gtk/loop_dispatcher.h"

#include "base/thread_sanitizer.h"

#include <glib.h>

namespace tallygrove::shell {

struct DispatchEnvelope {
    std::shared_ptr<LoopDispatcher::Queue> queue;
    std::shared_ptr<PendingCall> call;
};

bool LoopDispatcher::post_task(std::function<void()> task)
{
    return post(std::make_shared<PostedTask>(std::move(task)));
}

LoopDispatcher::LoopDispatcher()
    : m_context(g_main_context_default())
    , m_queue(std::make_shared<Queue>())
{
}

LoopDispatcher::~LoopDispatcher()
{
    close();
}

bool LoopDispatcher::post(std::shared_ptr<PendingCall> const& call)
{
    {
        std::lock_guard guard(m_queue->pending_lock);
        if (m_queue->closed)
            return false;
        m_queue->pending.insert(call);
    }
    // Always queued as a source: g_main_context_invoke would run the call on
    // this thread whenever the loop happens not to own the context.
    auto* envelope = new DispatchEnvelope { m_queue, call };
    announce_handoff(envelope);
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, &LoopDispatcher::dispatch, envelope,
        [](gpointer data) {
            accept_handoff(data);
            delete static_cast<DispatchEnvelope*>(data);
        });
    g_source_attach(source, m_context);
    g_source_unref(source);
    return true;
}

int LoopDispatcher::dispatch(void* data)
{
    auto* envelope = static_cast<DispatchEnvelope*>(data);
    accept_handoff(envelope);
    {
        std::lock_guard guard(envelope->queue->pending_lock);
        // A call that close() already failed must not run late.
        if (envelope->queue->pending.erase(envelope->call) == 0)
            return G_SOURCE_REMOVE;
    }
    envelope->call->run();
    return G_SOURCE_REMOVE;
}

void LoopDispatcher::close()
{
    std::unordered_set<std::shared_ptr<PendingCall>> abandoned;
    {
        std::lock_guard guard(m_queue->pending_lock);
        m_queue->closed = true;
        abandoned.swap(m_queue->pending);
    }
    for (auto const& call : abandoned)
        call->cancel(make_error("the event loop has ended"));
}

}
