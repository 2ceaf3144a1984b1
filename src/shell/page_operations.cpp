#include "shell/page_operations.h"

#include <exception>

namespace tallygrove::shell {
namespace {

PageAnswer run_guarded(CallerAwareHandler const& handler, nlohmann::json const& arguments,
    PageCaller const& caller) noexcept
{
    try {
        return handler(arguments, caller);
    } catch (std::exception const& failure) {
        return make_error(failure.what());
    } catch (...) {
        return make_error("the operation failed");
    }
}

}

void deliver_answer(PageAnswerSink const& sink, PageAnswer answer) noexcept
{
    try {
        sink(std::move(answer));
    } catch (...) {
        // The page's side went away; nobody is left to tell.
    }
}

PageOperationRegistry::PageOperationRegistry(PagePoolLimits limits)
    : m_limits(limits)
{
    if (m_limits.workers == 0)
        m_limits.workers = 1;
}

PageOperationRegistry::~PageOperationRegistry()
{
    shut_down();
}

std::string PageOperationRegistry::full_name(std::string_view name_space, std::string_view operation)
{
    return "plugin:" + std::string(name_space) + "|" + std::string(operation);
}

Result<void> PageOperationRegistry::register_operation(std::string_view name_space, std::string_view operation,
    OperationKind kind, PageOperationHandler handler)
{
    if (!handler)
        return make_error("a page operation needs a handler");
    return register_operation(name_space, operation, kind,
        CallerAwareHandler([handler = std::move(handler)](nlohmann::json const& arguments, PageCaller const&) {
            return handler(arguments);
        }));
}

Result<void> PageOperationRegistry::register_operation(std::string_view name_space, std::string_view operation,
    OperationKind kind, CallerAwareHandler handler)
{
    if (name_space.empty() || operation.empty())
        return make_error("a page operation needs a namespace and a name");
    if (name_space.find('|') != std::string_view::npos || operation.find('|') != std::string_view::npos)
        return make_error("a page operation's namespace and name cannot hold '|'");
    if (!handler)
        return make_error("a page operation needs a handler");
    {
        std::lock_guard guard(m_queue_lock);
        if (m_shut_down)
            return make_error("the page operations have been shut down");
    }
    auto name = full_name(name_space, operation);
    std::lock_guard guard(m_operations_lock);
    auto [entry, inserted] = m_operations.try_emplace(name, Registered { kind, std::move(handler) });
    if (!inserted)
        return make_error("page operation " + name + " is already registered");
    return {};
}

bool PageOperationRegistry::has_operation(std::string_view name) const
{
    std::lock_guard guard(m_operations_lock);
    return m_operations.find(name) != m_operations.end();
}

void PageOperationRegistry::call(std::string_view name, nlohmann::json arguments, PageAnswerSink sink)
{
    call(name, std::move(arguments), PageCaller {}, std::move(sink));
}

void PageOperationRegistry::call(std::string_view name, nlohmann::json arguments, PageCaller caller,
    PageAnswerSink sink)
{
    Registered found;
    {
        std::lock_guard guard(m_operations_lock);
        auto entry = m_operations.find(name);
        if (entry == m_operations.end()) {
            deliver_answer(sink, make_error("unknown page operation " + std::string(name)));
            return;
        }
        found = entry->second;
    }
    if (found.kind == OperationKind::Immediate) {
        deliver_answer(sink, run_guarded(found.handler, arguments, caller));
        return;
    }
    std::unique_lock guard(m_queue_lock);
    if (m_shut_down) {
        guard.unlock();
        deliver_answer(sink, make_error("the program is shutting down"));
        return;
    }
    if (m_queue.size() >= m_limits.queued_calls) {
        guard.unlock();
        deliver_answer(sink, make_error("too many page operations are waiting"));
        return;
    }
    start_workers_locked();
    if (m_workers.empty()) {
        guard.unlock();
        deliver_answer(sink, make_error("no worker thread could be started for page operations"));
        return;
    }
    m_queue.push_back(QueuedCall { std::move(found.handler), std::move(arguments), std::move(caller), std::move(sink) });
    guard.unlock();
    m_queue_changed.notify_one();
}

void PageOperationRegistry::start_workers_locked()
{
    // Started on first use, so a run whose pages call nothing has no threads.
    while (m_workers.size() < m_limits.workers) {
        try {
            m_workers.emplace_back([this] { work(); });
        } catch (std::exception const&) {
            return;
        }
    }
}

void PageOperationRegistry::work()
{
    for (;;) {
        std::unique_lock guard(m_queue_lock);
        m_queue_changed.wait(guard, [this] { return m_shut_down || !m_queue.empty(); });
        if (m_queue.empty())
            return;
        QueuedCall next = std::move(m_queue.front());
        m_queue.pop_front();
        guard.unlock();
        deliver_answer(next.sink, run_guarded(next.handler, next.arguments, next.caller));
    }
}

void PageOperationRegistry::shut_down()
{
    std::deque<QueuedCall> refused;
    std::vector<std::thread> workers;
    {
        std::lock_guard guard(m_queue_lock);
        m_shut_down = true;
        refused.swap(m_queue);
        workers.swap(m_workers);
    }
    m_queue_changed.notify_all();
    for (auto& call : refused)
        deliver_answer(call.sink, make_error("the program is shutting down"));
    for (auto& worker : workers)
        worker.join();
}

std::size_t PageOperationRegistry::worker_count() const
{
    std::lock_guard guard(m_queue_lock);
    return m_workers.size();
}

std::size_t PageOperationRegistry::queued_count() const
{
    std::lock_guard guard(m_queue_lock);
    return m_queue.size();
}

}
