#pragma once

// What a loop dispatcher carries from another thread to the loop thread: a
// call whose caller waits for its result, or a task that nobody waits for.
// Each backend's dispatcher moves them its own way (a GLib source, a
// message to a window) and runs or cancels them on the loop thread.

#include "base/exception_boundary.h"
#include "base/result.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace tallygrove::shell {

class PendingCall {
public:
    virtual ~PendingCall() = default;
    // On the loop thread. Nothing unwinds out of it.
    virtual void run() = 0;
    // Instead of run(), when the loop will not run it.
    virtual void cancel(Error const& reason) = 0;
};

// A call whose caller waits for its result on another thread.
template<typename T>
class WaitedCall final : public PendingCall {
public:
    explicit WaitedCall(std::function<Result<T>()> task)
        : m_task(std::move(task))
    {
    }

    void run() override
    {
        // The task runs inside the loop's own dispatch: nothing may unwind
        // out of it, and the waiting caller must be released whatever happens.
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

// A task posted to the loop that nobody waits for: a failure is reported,
// and a cancelled task is let go of unrun.
class PostedTask final : public PendingCall {
public:
    explicit PostedTask(std::function<void()> task)
        : m_task(std::move(task))
    {
    }
    void run() override;
    void cancel(Error const&) override { m_task = nullptr; }

private:
    std::function<void()> m_task;
};

}
