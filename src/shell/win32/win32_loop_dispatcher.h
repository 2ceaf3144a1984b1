#pragma once

// Carries calls from any thread to the message-loop thread and waits for the
// result; it is the only way other threads touch the shell's windows. The
// calls travel through a message-only window of the loop thread: a posted
// wake-up message makes the loop run every call queued so far. Calls made on
// the loop thread run directly; once the loop has ended, calls from other
// threads fail at once instead of waiting for a loop that will not run them.

#include "base/exception_boundary.h"
#include "base/result.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <windows.h>

namespace tallygrove::shell {

class PendingCall {
public:
    virtual ~PendingCall() = default;
    virtual void run() = 0;
    virtual void cancel(Error const& reason) = 0;
};

class LoopDispatcher {
public:
    // Binds the dispatcher to the calling thread, which runs the message
    // loop, and makes its message-only window there.
    [[nodiscard]] static Result<std::shared_ptr<LoopDispatcher>> create();
    ~LoopDispatcher();
    LoopDispatcher(LoopDispatcher const&) = delete;
    LoopDispatcher& operator=(LoopDispatcher const&) = delete;

    bool on_loop_thread() const { return std::this_thread::get_id() == m_loop_thread; }

    // Refuses further calls from other threads, fails the ones waiting and
    // destroys the message-only window. Loop thread only, once the loop ended.
    void close();

    template<typename T>
    Result<T> call(std::function<Result<T>()> task);

    // Queues `task` for the loop thread without waiting for it; on the loop
    // thread too, it runs a turn later. False, with the task dropped unrun,
    // once the dispatcher is closed; a task that close() finds still queued
    // is dropped unrun as well, so whatever it holds must be safe to let go
    // of on any thread.
    bool post_task(std::function<void()> task);

private:
    LoopDispatcher() = default;

    template<typename T>
    class TypedCall;

    bool post(std::shared_ptr<PendingCall> call);
    void run_queued_calls();
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM, LPARAM);

    std::thread::id m_loop_thread;
    HWND m_window { nullptr };
    // Guards the queue, the closed flag and the posting of wake-ups, so that
    // no wake-up is posted to a window that close() has destroyed.
    std::mutex m_queue_lock;
    bool m_closed { false };
    std::deque<std::shared_ptr<PendingCall>> m_queue;
};

template<typename T>
class LoopDispatcher::TypedCall final : public PendingCall {
public:
    explicit TypedCall(std::function<Result<T>()> task)
        : m_task(std::move(task))
    {
    }

    void run() override
    {
        // The task runs inside a window procedure: nothing may unwind out of
        // it, and the waiting caller must be released whatever happens.
        std::optional<Result<T>> outcome;
        if (auto failure = run_guarded([&] { outcome.emplace(m_task()); }))
            outcome.emplace(make_error("the call on the event loop failed with an " + *failure));
        settle(std::move(*outcome));
    }
    void cancel(Error const& reason) override { settle(reason); }

    Result<T> wait()
    {
        std::unique_lock guard(m_outcome_lock);
        m_settled.wait(guard, [this] { return m_outcome.has_value(); });
        return std::move(*m_outcome);
    }

private:
    void settle(Result<T> outcome)
    {
        std::lock_guard guard(m_outcome_lock);
        if (!m_outcome)
            m_outcome.emplace(std::move(outcome));
        m_settled.notify_all();
    }

    std::function<Result<T>()> m_task;
    std::mutex m_outcome_lock;
    std::condition_variable m_settled;
    std::optional<Result<T>> m_outcome;
};

template<typename T>
Result<T> LoopDispatcher::call(std::function<Result<T>()> task)
{
    if (on_loop_thread())
        return task();
    auto pending = std::make_shared<TypedCall<T>>(std::move(task));
    if (!post(pending))
        return make_error("the event loop is no longer running");
    return pending->wait();
}

}
