#include "platform/unblocked_lines.h"

#include "platform/error_stream.h"

#include <atomic>

namespace tallygrove {
namespace {

// Set once the process's own lines exist, so that the end of the process
// waits for them only then.
std::atomic<UnblockedLines*> the_standard_error { nullptr };

}

// Shared with the writing thread, which may outlive its owner while it waits
// on a stream that never takes its line.
struct UnblockedLines::State {
    ErrorStreamWrite write;
    std::size_t backlog;
    std::mutex queue_lock;
    std::condition_variable changed;
    std::deque<std::string> queued;
    std::size_t left_out { 0 };
    // A line taken from the queue but not yet written.
    bool writing { false };
    bool stopping { false };
};

UnblockedLines::UnblockedLines(ErrorStreamWrite write, std::size_t backlog)
    : m_state(std::make_shared<State>())
{
    m_state->write = std::move(write);
    m_state->backlog = backlog;
    std::thread(run, m_state).detach();
}

UnblockedLines::~UnblockedLines()
{
    std::lock_guard guard(m_state->queue_lock);
    m_state->stopping = true;
    m_state->changed.notify_all();
}

UnblockedLines& UnblockedLines::standard_error()
{
    // Made on first use and never destroyed: the process ends with _exit,
    // and its writer may still be waiting on the stream then.
    static auto* lines = [] {
        auto* made = new UnblockedLines(write_error_stream);
        the_standard_error.store(made);
        return made;
    }();
    return *lines;
}

bool drain_standard_error_lines(std::chrono::milliseconds limit)
{
    auto* lines = the_standard_error.load();
    return lines == nullptr || lines->drain(limit);
}

void UnblockedLines::write(std::string line)
{
    std::lock_guard guard(m_state->queue_lock);
    if (m_state->queued.size() >= m_state->backlog) {
        ++m_state->left_out;
        return;
    }
    line += '\n';
    m_state->queued.push_back(std::move(line));
    m_state->changed.notify_all();
}

bool UnblockedLines::drain(std::chrono::milliseconds limit)
{
    std::unique_lock guard(m_state->queue_lock);
    return m_state->changed.wait_for(guard, limit,
        [&] { return m_state->queued.empty() && !m_state->writing && m_state->left_out == 0; });
}

void UnblockedLines::run(std::shared_ptr<State> state)
{
    std::unique_lock guard(state->queue_lock);
    for (;;) {
        state->changed.wait(guard, [&] { return state->stopping || !state->queued.empty() || state->left_out > 0; });
        if (state->stopping)
            return;
        std::string text;
        if (!state->queued.empty()) {
            text = std::move(state->queued.front());
            state->queued.pop_front();
        }
        // Said once the stream takes lines again, which it just did when
        // the backlog had room for a line to be left out of.
        if (state->left_out > 0 && state->queued.size() < state->backlog) {
            text += "tallygrove: " + std::to_string(state->left_out)
                + " more line(s) for standard error were left out: it did not keep up\n";
            state->left_out = 0;
        }
        state->writing = true;
        guard.unlock();
        static_cast<void>(state->write(text));
        guard.lock();
        state->writing = false;
        state->changed.notify_all();
    }
}

}
