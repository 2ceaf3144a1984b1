#pragma once

// A stand-in for the shell's event-loop thread: window calls from other
// threads are carried to it and wait for their answer, as in the real
// shell, and between those calls it delivers tracking events. That waiting
// is what turns a window query under the cache lock into a deadlock.

#include "base/result.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace tallygrove::stress {

class SimulatedLoop {
public:
    // `between_calls` runs on the loop thread after each round of carried
    // calls: the stand-in for the window system's own events.
    explicit SimulatedLoop(std::function<void()> between_calls);
    ~SimulatedLoop();
    SimulatedLoop(SimulatedLoop const&) = delete;
    SimulatedLoop& operator=(SimulatedLoop const&) = delete;

    bool on_loop_thread() const { return std::this_thread::get_id() == m_thread.get_id(); }

    // Runs `task` on the loop thread and waits for it.
    template<typename T>
    Result<T> call(std::function<Result<T>()> task)
    {
        if (on_loop_thread())
            return task();
        auto done = std::make_shared<std::promise<Result<T>>>();
        auto answer = done->get_future();
        post([task = std::move(task), done] { done->set_value(task()); });
        return answer.get();
    }

    void post(std::function<void()> task);
    // Ends the loop after the calls already queued.
    // Ends the loop and waits for its thread.
    void stop();

    std::uint64_t calls_from_other_threads() const { return m_carried; }

private:
    void run();

    std::function<void()> m_between_calls;
    std::mutex m_tasks_lock;
    std::condition_variable m_tasks_changed;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping { false };
    std::atomic<std::uint64_t> m_carried { 0 };
    std::thread m_thread;
};

}
