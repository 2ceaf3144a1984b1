#pragma once

// What every backend's loop dispatcher does alike: it knows its loop thread,
// runs a call made there at once, and has a call from any other thread wait
// for its result, or fail at once when the loop no longer runs. How a call
// reaches the loop is the backend's own: its dispatcher's post() queues it,
// or refuses once the dispatcher is closed.

#include "base/result.h"
#include "shell/pending_call.h"

#include <functional>
#include <memory>
#include <thread>

namespace tallygrove::shell {

template<typename Dispatcher>
class LoopCalls {
public:
    bool on_loop_thread() const { return std::this_thread::get_id() == m_loop_thread; }

    template<typename T>
    Result<T> call(std::function<Result<T>()> task)
    {
        if (on_loop_thread())
            return task();
        auto pending = std::make_shared<WaitedCall<T>>(std::move(task));
        if (!static_cast<Dispatcher*>(this)->post(pending))
            return make_error("the event loop is no longer running");
        return pending->wait();
    }

protected:
    // The thread that makes the dispatcher is the one that runs its loop.
    LoopCalls()
        : m_loop_thread(std::this_thread::get_id())
    {
    }

private:
    std::thread::id m_loop_thread;
};

}
