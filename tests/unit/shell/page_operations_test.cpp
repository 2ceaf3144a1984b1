// The page-operation registry: names, where calls run, the bounds of its
// pool, and what happens to calls at shut-down.

#include "shell/page_operations.h"

#include <atomic>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace tallygrove;
using namespace tallygrove::shell;
using Json = nlohmann::json;

namespace {

// Blocks handlers until opened; counts how many wait at once.
class Gate {
public:
    // The count is raised and announced before the wait, so wait_for_waiting sees a handler that
    // is already held here. The peak is taken at the same moment and never falls.
    void pass()
    {
        std::unique_lock guard(m_lock);
        ++m_waiting;
        m_peak = std::max(m_peak, m_waiting);
        m_changed.notify_all();
        // Once opened, the gate stays open: handlers that arrive later find the condition true and
        // pass straight through.
        m_changed.wait(guard, [this] { return m_open; });
        --m_waiting;
    }
    void open()
    {
        std::lock_guard guard(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    // Call this before open(), because the count drops again as handlers leave. It has no
    // deadline, so handlers that never arrive hang the test.
    void wait_for_waiting(int count)
    {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [&] { return m_waiting >= count; });
    }
    int peak()
    {
        std::lock_guard guard(m_lock);
        return m_peak;
    }

private:
    std::mutex m_lock;
    // Shared by handlers waiting for the opening and tests waiting for the count, so each change
    // wakes all waiters; waking a single one could pick a thread whose condition is still false.
    std::condition_variable m_changed;
    bool m_open { false };
    int m_waiting { 0 };
    int m_peak { 0 };
};

// Collects answers from any thread.
class Answers {
public:
    // The sink keeps a pointer to this object, which must therefore outlive every call given the
    // sink. Notifying under the lock means a waiter cannot return, and destroy the object, while
    // the sink still uses the condition variable.
    PageAnswerSink sink()
    {
        return [this](PageAnswer answer) {
            std::lock_guard guard(m_lock);
            m_answers.push_back(std::move(answer));
            m_changed.notify_all();
        };
    }
    // Returns a copy of everything collected so far, which may be more than count. Waits without a
    // deadline.
    std::vector<PageAnswer> wait_for(std::size_t count)
    {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [&] { return m_answers.size() >= count; });
        return m_answers;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<PageAnswer> m_answers;
};

// Works whether the sink runs on this thread before call() returns or later on a worker, since the
// future holds the answer either way. A second answer to the same call would make set_value throw.
PageAnswer call_and_wait(PageOperationRegistry& registry, std::string const& name, Json arguments = nullptr)
{
    std::promise<PageAnswer> answered;
    registry.call(name, std::move(arguments), [&](PageAnswer answer) { answered.set_value(std::move(answer)); });
    return answered.get_future().get();
}

}

TEST(PageOperations, RefusesBadAndDuplicateNames)
{
    PageOperationRegistry registry;
    auto handler = [](Json const&) -> PageAnswer { return Json(nullptr); };
    // Takes the name ns/op, which makes the first row below a duplicate. The other rows are empty
    // parts and parts with a bar: the full name is plugin:ns|op, so "n|s" with "op" and "n" with
    // "s|op" would both give plugin:n|s|op.
    ASSERT_TRUE(registry.register_operation("ns", "op", OperationKind::Immediate, handler).ok());
    struct NameCase {
        char const* name_space;
        char const* operation;
    } const refused[] = { { "ns", "op" }, { "", "op" }, { "ns", "" }, { "n|s", "op" }, { "ns", "o|p" } };
    for (auto const& row : refused)
        EXPECT_FALSE(registry.register_operation(row.name_space, row.operation, OperationKind::Immediate, handler).ok())
            << row.name_space << " " << row.operation;
    EXPECT_FALSE(registry.register_operation("ns", "none", OperationKind::Immediate, PageOperationHandler {}).ok());
    EXPECT_TRUE(registry.has_operation("plugin:ns|op"));
    // The registration refused for its empty handler must leave no entry behind.
    EXPECT_FALSE(registry.has_operation("plugin:ns|none"));
}

TEST(PageOperations, AnswersAnUnknownNameAtOnce)
{
    PageOperationRegistry registry;
    auto answer = call_and_wait(registry, "plugin:ns|missing");
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().message, "unknown page operation plugin:ns|missing");
    // Answering an unknown name must not start a worker.
    EXPECT_EQ(registry.worker_count(), 0u);
}

TEST(PageOperations, RunsImmediateCallsHereAndAsynchronousOnesOnAWorker)
{
    PageOperationRegistry registry;
    // One handler serves both kinds, so a difference in the reported thread comes from the kind
    // alone. The thread id is turned into text to fit into JSON.
    auto where = [](Json const& arguments) -> PageAnswer {
        std::ostringstream id;
        id << std::this_thread::get_id();
        return Json { { "thread", id.str() }, { "echo", arguments } };
    };
    ASSERT_TRUE(registry.register_operation("ns", "here", OperationKind::Immediate, where).ok());
    ASSERT_TRUE(registry.register_operation("ns", "there", OperationKind::Asynchronous, where).ok());
    // Registering an asynchronous operation starts no thread by itself.
    EXPECT_EQ(registry.worker_count(), 0u);
    std::ostringstream caller;
    caller << std::this_thread::get_id();

    auto here = call_and_wait(registry, "plugin:ns|here", 1);
    auto there = call_and_wait(registry, "plugin:ns|there", 2);
    ASSERT_TRUE(here.ok() && there.ok());
    EXPECT_EQ(here.value()["thread"], caller.str());
    EXPECT_NE(there.value()["thread"], caller.str());
    EXPECT_EQ(there.value()["echo"], 2);
}

TEST(PageOperations, RunsNoMoreCallsAtOnceThanItHasWorkers)
{
    // At most two workers and 64 queued calls, so none of the eight calls below is refused for
    // lack of room.
    PageOperationRegistry registry(PagePoolLimits { 2, 64 });
    Gate gate;
    ASSERT_TRUE(registry
                    .register_operation("ns", "wait", OperationKind::Asynchronous,
                        [&](Json const&) -> PageAnswer {
                            gate.pass();
                            return Json(nullptr);
                        })
                    .ok());
    Answers answers;
    for (int call = 0; call < 8; ++call)
        registry.call("plugin:ns|wait", nullptr, answers.sink());
    gate.wait_for_waiting(2);
    // Two calls in the gate and six still queued account for all eight: no
    // third call can be running. A third worker would take one of the six,
    // and the count would never come.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The deadline turns a count that never reaches six into a failed expectation instead of an
    // endless loop.
    while (registry.queued_count() != 6 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(registry.queued_count(), 6u);
    EXPECT_EQ(gate.peak(), 2);
    EXPECT_EQ(registry.worker_count(), 2u);
    // Opened after the counts are checked, since the queue drains from here on.
    gate.open();
    // Waiting for all eight also matters for lifetime: the gate and the answers are destroyed
    // before the registry, while the handlers and sinks refer to them.
    for (auto const& answer : answers.wait_for(8))
        EXPECT_TRUE(answer.ok());
}

TEST(PageOperations, RefusesCallsBeyondTheQueueAtOnce)
{
    // One worker and two queue places: one call running and two waiting make three accepted, and
    // the fourth is refused.
    PageOperationRegistry registry(PagePoolLimits { 1, 2 });
    Gate gate;
    ASSERT_TRUE(registry
                    .register_operation("ns", "wait", OperationKind::Asynchronous,
                        [&](Json const&) -> PageAnswer {
                            gate.pass();
                            return Json("done");
                        })
                    .ok());
    Answers answers;
    registry.call("plugin:ns|wait", nullptr, answers.sink());
    // The first call must have left the queue before the next two are made. Otherwise it could
    // still hold one of the two places, and the third call would be refused instead of the fourth.
    gate.wait_for_waiting(1);
    registry.call("plugin:ns|wait", nullptr, answers.sink());
    registry.call("plugin:ns|wait", nullptr, answers.sink());
    // The worker is busy and two wait: this one is answered on this thread.
    auto refused = call_and_wait(registry, "plugin:ns|wait");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "too many page operations are waiting");
    gate.open();
    for (auto const& answer : answers.wait_for(3))
        EXPECT_TRUE(answer.ok());
}

TEST(PageOperations, ExceptionsStopAtTheWorkersEdge)
{
    // With a single worker, the calls below depend on the thread that meets the exceptions. An
    // exception that escaped a thread's function would end the whole process.
    PageOperationRegistry registry(PagePoolLimits { 1, 8 });
    ASSERT_TRUE(registry
                    .register_operation("ns", "throws", OperationKind::Asynchronous,
                        [](Json const&) -> PageAnswer { throw std::runtime_error("handler broke"); })
                    .ok());
    ASSERT_TRUE(registry
                    .register_operation("ns", "fine", OperationKind::Asynchronous,
                        [](Json const&) -> PageAnswer { return Json(1); })
                    .ok());
    auto thrown = call_and_wait(registry, "plugin:ns|throws");
    ASSERT_FALSE(thrown.ok());
    // The text of the handler's exception becomes the error message of the answer.
    EXPECT_EQ(thrown.error().message, "handler broke");

    // Here the handler succeeds and the sink itself throws, so there is no answer to wait for; the
    // next call shows whether the pool still works.
    registry.call("plugin:ns|fine", nullptr, [](PageAnswer) { throw std::runtime_error("sink broke"); });
    // The one worker survived the throwing sink.
    EXPECT_TRUE(call_and_wait(registry, "plugin:ns|fine").ok());
}

TEST(PageOperations, ShutDownFinishesRunningCallsFailsQueuedOnesAndRefusesMore)
{
    PageOperationRegistry registry(PagePoolLimits { 1, 8 });
    Gate gate;
    ASSERT_TRUE(registry
                    .register_operation("ns", "wait", OperationKind::Asynchronous,
                        [&](Json const&) -> PageAnswer {
                            gate.pass();
                            return Json("finished");
                        })
                    .ok());
    // Separate collectors tell the call that was running at shut-down from those that were still
    // queued.
    Answers running;
    Answers queued;
    registry.call("plugin:ns|wait", nullptr, running.sink());
    // Makes sure the first call is the running one; without this wait, shut_down could find it
    // still queued and fail it too.
    gate.wait_for_waiting(1);
    registry.call("plugin:ns|wait", nullptr, queued.sink());
    registry.call("plugin:ns|wait", nullptr, queued.sink());

    // shut_down blocks this thread until the running call ends, so another thread has to open the
    // gate. If queued calls were failed only after that wait, both threads would wait for each
    // other and the test would hang.
    std::thread opener([&] {
        // Queued calls are failed before shut_down waits for the running one.
        queued.wait_for(2);
        gate.open();
    });
    registry.shut_down();
    opener.join();

    auto ran = running.wait_for(1);
    ASSERT_TRUE(ran[0].ok());
    EXPECT_EQ(ran[0].value(), "finished");
    for (auto const& answer : queued.wait_for(2)) {
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.error().message, "the program is shutting down");
    }
    EXPECT_EQ(registry.worker_count(), 0u);
    // A call made after shut-down still gets an answer through its sink, so its caller is not left
    // waiting.
    auto later = call_and_wait(registry, "plugin:ns|wait");
    ASSERT_FALSE(later.ok());
    EXPECT_EQ(later.error().message, "the program is shutting down");
    EXPECT_FALSE(registry.register_operation("ns", "new", OperationKind::Immediate, [](Json const&) -> PageAnswer {
        return Json(nullptr);
    }).ok());
    // A second shut-down must return without hanging or failing, although the workers are already
    // gone.
    registry.shut_down();
}
