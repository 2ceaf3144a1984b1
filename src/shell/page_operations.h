#pragma once

// Native operations that extensions offer to pages. An extension registers
// each under its namespace; the page bridge, after its grant check, hands a
// page's request here by the full name ("plugin:NAMESPACE|OPERATION") and
// passes the answer back. Asynchronous operations run on a small pool of
// worker threads that belongs to the registry, never on the loop thread.

#include "base/result.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tallygrove::shell {

// A result for the page, or one line of error text.
using PageAnswer = Result<nlohmann::json>;
using PageAnswerSink = std::function<void(PageAnswer)>;

enum class CallerOrigin { Own, Remote };

// Who asked for an operation: the window and view whose page sent it and the
// origin class the bridge gave the request. Calls made natively (tests, the
// shell itself) come from no window.
struct PageCaller {
    std::string window_label;
    std::string view_label;
    CallerOrigin origin { CallerOrigin::Own };
    // The request's origin as the bridge read it ("null" when opaque).
    std::string origin_address;
};

using PageOperationHandler = std::function<PageAnswer(nlohmann::json const& arguments)>;
using CallerAwareHandler = std::function<PageAnswer(nlohmann::json const& arguments, PageCaller const& caller)>;

enum class OperationKind {
    // Runs on one of the registry's workers; may talk to windows.
    Asynchronous,
    // Runs on the calling thread; for operations that only read fixed data.
    Immediate,
};

struct PagePoolLimits {
    std::size_t workers { 2 };
    // Calls waiting for a worker beyond this many are refused at once: the
    // caller is usually the loop thread, which must never wait for a worker.
    std::size_t queued_calls { 64 };
};

class PageOperationRegistry {
public:
    explicit PageOperationRegistry(PagePoolLimits limits = {});
    // Shuts down if that has not happened yet.
    ~PageOperationRegistry();
    PageOperationRegistry(PageOperationRegistry const&) = delete;
    PageOperationRegistry& operator=(PageOperationRegistry const&) = delete;

    static std::string full_name(std::string_view name_space, std::string_view operation);

    // Fails when the name is taken, empty, or holds '|', or after shut-down.
    [[nodiscard]] Result<void> register_operation(std::string_view name_space, std::string_view operation,
        OperationKind kind, PageOperationHandler handler);
    // The same for an operation that acts on the window that called it.
    [[nodiscard]] Result<void> register_operation(std::string_view name_space, std::string_view operation,
        OperationKind kind, CallerAwareHandler handler);

    bool has_operation(std::string_view full_name) const;

    // Runs the named operation and hands its answer to `sink`: on a worker
    // for asynchronous operations, on the calling thread for immediate ones
    // and for calls refused outright (unknown name, queue full, shut down).
    // `sink` is called exactly once. Exceptions from the handler or the
    // sink stop at the worker's edge; a throwing handler answers its text.
    void call(std::string_view full_name, nlohmann::json arguments, PageCaller caller, PageAnswerSink sink);
    // A call from no window.
    void call(std::string_view full_name, nlohmann::json arguments, PageAnswerSink sink);

    // Refuses further calls, answers every queued call with an error, lets
    // the running ones finish and joins the workers. Idempotent. Must not be
    // called from inside a handler, and the loop must no longer be needed by
    // running handlers (their window calls must fail at once by then).
    void shut_down();

    // Counts for tests and diagnostics.
    std::size_t worker_count() const;
    // Calls taken but not yet picked up by a worker.
    std::size_t queued_count() const;

private:
    struct Registered {
        OperationKind kind;
        CallerAwareHandler handler;
    };
    struct QueuedCall {
        CallerAwareHandler handler;
        nlohmann::json arguments;
        PageCaller caller;
        PageAnswerSink sink;
    };

    void work();
    void start_workers_locked();

    PagePoolLimits m_limits;

    mutable std::mutex m_operations_lock;
    std::map<std::string, Registered, std::less<>> m_operations;

    mutable std::mutex m_queue_lock;
    std::condition_variable m_queue_changed;
    std::deque<QueuedCall> m_queue;
    bool m_shut_down { false };
    std::vector<std::thread> m_workers;
};

// Delivers `answer` to `sink`, keeping any exception from leaving.
void deliver_answer(PageAnswerSink const& sink, PageAnswer answer) noexcept;

}
