#pragma once

// Carries calls from any thread to the event-loop thread and waits for the
// result. It is the only way other threads touch the toolkit. Calls made on
// the loop thread run directly; once the loop has ended, calls from other
// threads fail at once instead of waiting for a loop that will not run them.

#include "base/result.h"
#include "shell/pending_call.h"

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>

typedef struct _GMainContext GMainContext;

namespace tallygrove::shell {

class LoopDispatcher {
public:
    // Binds the dispatcher to the calling thread's default main context.
    LoopDispatcher();
    ~LoopDispatcher();
    LoopDispatcher(LoopDispatcher const&) = delete;
    LoopDispatcher& operator=(LoopDispatcher const&) = delete;

    bool on_loop_thread() const { return std::this_thread::get_id() == m_loop_thread; }

    // Refuses further calls from other threads and fails the ones waiting.
    // Called on the loop thread when the loop has ended.
    void close();

    template<typename T>
    Result<T> call(std::function<Result<T>()> task);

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

    std::thread::id m_loop_thread;
    GMainContext* m_context;
    std::shared_ptr<Queue> m_queue;
    friend struct DispatchEnvelope;
};

template<typename T>
Result<T> LoopDispatcher::call(std::function<Result<T>()> task)
{
    if (on_loop_thread())
        return task();
    auto pending = std::make_shared<WaitedCall<T>>(std::move(task));
    if (!post(pending))
        return make_error("the event loop is no longer running");
    return pending->wait();
}

}
