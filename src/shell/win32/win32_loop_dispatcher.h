#pragma once

// Carries calls from any thread to the message-loop thread and waits for the
// result; it is the only way other threads touch the shell's windows. The
// calls travel through a message-only window of the loop thread: a posted
// wake-up message makes the loop run every call queued so far. Calls made on
// the loop thread run directly; once the loop has ended, calls from other
// threads fail at once instead of waiting for a loop that will not run them.

#include "base/result.h"
#include "shell/pending_call.h"

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <windows.h>

namespace tallygrove::shell {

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

    // Runs `task` on the loop thread once `delay` has passed, unless the
    // timer is stopped first. The timer is the loop window's, so nothing runs
    // while the loop does not, and close() drops what has not run. Loop
    // thread only. Returns 0 when Windows refuses a timer.
    using TimerId = UINT_PTR;
    [[nodiscard]] TimerId start_timer(std::chrono::milliseconds delay, std::function<void()> task);
    // A timer that has run or was stopped already is no error.
    void stop_timer(TimerId timer);

private:
    LoopDispatcher() = default;

    bool post(std::shared_ptr<PendingCall> call);
    void run_queued_calls();
    void run_timer(TimerId timer);
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM, LPARAM);

    std::thread::id m_loop_thread;
    HWND m_window { nullptr };
    // Guards the queue, the closed flag and the posting of wake-ups, so that
    // no wake-up is posted to a window that close() has destroyed.
    std::mutex m_queue_lock;
    bool m_closed { false };
    std::deque<std::shared_ptr<PendingCall>> m_queue;
    // Loop thread only, like the timers themselves.
    std::map<TimerId, std::function<void()>> m_timers;
    TimerId m_last_timer { 0 };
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
