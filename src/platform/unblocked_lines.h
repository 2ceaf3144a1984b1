#pragma once

// Lines for standard error that the reporting thread never waits for. A
// thread of their own writes them; when the stream does not keep up (a pipe
// that nobody reads), lines beyond a small backlog are left out and counted,
// and the count is written once the stream takes lines again.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace tallygrove {

// Writes all of `text` to standard error, waiting as long as the stream
// makes it; false when the stream refuses it.
using ErrorStreamWrite = std::function<bool(std::string_view text)>;

class UnblockedLines {
public:
    static constexpr std::size_t default_backlog = 256;

    explicit UnblockedLines(ErrorStreamWrite write, std::size_t backlog = default_backlog);
    // Lets the writing thread go without waiting for it: it may be stuck in
    // a write that never ends. Only for lines of tests; the process's own
    // lines live as long as the process.
    ~UnblockedLines();
    UnblockedLines(UnblockedLines const&) = delete;
    UnblockedLines& operator=(UnblockedLines const&) = delete;

    // The one for the process's standard error; it is never destroyed.
    static UnblockedLines& standard_error();

    // Queues `line` (without its newline) and returns at once.
    void write(std::string line);

    // Waits at most `limit` for every queued line to be written; true when
    // they were. For the end of the process, which ends the writer with it.
    bool drain(std::chrono::milliseconds limit);

private:
    struct State;
    static void run(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
};

// Waits at most `limit` for the process's own lines to be written, when it
// has any; true when they were.
bool drain_standard_error_lines(std::chrono::milliseconds limit);

}
