#pragma once

// Carries calls from any thread to the event-loop thread, through GLib
// sources on the loop's main context. It is the only way other threads touch
// the toolkit; how a call waits for its result is loop_calls.h's.

#include "shell/loop_calls.h"

#include <functional>
#include <memory>
#include <mutex>
#include <unordered_set>

typedef struct _GMainContext GMainContext;

namespace tallygrove::shell {

class LoopDispatcher : public LoopCalls<LoopDispatcher> {
public:
    // Binds the dispatcher to the calling thread's default main context.
    LoopDispatcher();
    ~LoopDispatcher();
    LoopDispatcher(LoopDispatcher const&) = delete;
    LoopDispatcher& operator=(LoopDispatcher const&) = delete;

    // Refuses further calls from other threads and fails the ones waiting.
    // Called on the loop thread when the loop has ended.
    void close();

    // Queues `task` for the loop thread without waiting for it; on the loop
    // thread too, it runs a turn later. False, with the task dropped unrun,
    // once the dispatcher is closed; a task that close() finds still queued
    // is dropped unrun as well. Whatever the task holds must therefore be
    // safe to let go of on any thread.
    bool post_task(std::function<void()> task);

private:
    // Shared with every queued source, so that a source dispatched after
    // the dispatcher is gone still finds its bookkeeping.
    struct Queue {
        std::mutex pending_lock;
        bool closed { false };
        std::unordered_set<std::shared_ptr<PendingCall>> pending;
    };

    bool post(std::shared_ptr<PendingCall> const& call);
    static int dispatch(void* envelope);

    GMainContext* m_context;
    std::shared_ptr<Queue> m_queue;
    friend struct DispatchEnvelope;
    friend class LoopCalls<LoopDispatcher>;
};

}
