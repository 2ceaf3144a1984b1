#pragma once

// Carries calls from any thread to the message-loop thread; it is the only
// way other threads touch the shell's windows. The calls travel through a
// message-only window of the loop thread: a posted wake-up message makes the
// loop run every call queued so far. How a call waits for its result is
// loop_calls.h's.

#include "shell/loop_calls.h"

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <windows.h>

namespace tallygrove::shell {

class LoopDispatcher : public LoopCalls<LoopDispatcher> {
public:
    // Binds the dispatcher to the calling thread, which runs the message
    // loop, and makes its message-only window there.
    [[nodiscard]] static Result<std::shared_ptr<LoopDispatcher>> create();
    ~LoopDispatcher();
    LoopDispatcher(LoopDispatcher const&) = delete;
    LoopDispatcher& operator=(LoopDispatcher const&) = delete;

    // Refuses further calls from other threads, fails the ones waiting and
    // destroys the message-only window. Loop thread only, once the loop ended.
    void close();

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

    HWND m_window { nullptr };
    // Guards the queue, the closed flag and the posting of wake-ups, so that
    // no wake-up is posted to a window that close() has destroyed.
    std::mutex m_queue_lock;
    bool m_closed { false };
    std::deque<std::shared_ptr<PendingCall>> m_queue;
    // Loop thread only, like the timers themselves.
    std::map<TimerId, std::function<void()>> m_timers;
    TimerId m_last_timer { 0 };
    friend class LoopCalls<LoopDispatcher>;
};

}
