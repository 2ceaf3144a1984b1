#include "simulated_loop.h"

#include <chrono>

namespace tallygrove::stress {

SimulatedLoop::SimulatedLoop(std::function<void()> between_calls)
    : m_between_calls(std::move(between_calls))
    , m_thread([this] { run(); })
{
}

SimulatedLoop::~SimulatedLoop()
{
    stop();
    if (m_thread.joinable())
        m_thread.join();
}

void SimulatedLoop::post(std::function<void()> task)
{
    {
        std::lock_guard guard(m_tasks_lock);
        m_tasks.push_back(std::move(task));
    }
    ++m_carried;
    m_tasks_changed.notify_one();
}

void SimulatedLoop::stop()
{
    {
        std::lock_guard guard(m_tasks_lock);
        m_stopping = true;
    }
    m_tasks_changed.notify_one();
    // Once stop() returns, nothing of the loop runs any more: the caller may
    // read what the loop's calls wrote without a race.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void SimulatedLoop::run()
{
    for (;;) {
        std::deque<std::function<void()>> round;
        {
            std::unique_lock guard(m_tasks_lock);
            // A short wait keeps the events coming without spinning a core.
            m_tasks_changed.wait_for(guard, std::chrono::microseconds(200),
                [this] { return m_stopping || !m_tasks.empty(); });
            round.swap(m_tasks);
            if (m_stopping && round.empty())
                return;
        }
        for (auto& task : round)
            task();
        if (m_between_calls)
            m_between_calls();
    }
}

}
