// The shell's run and its exit order, on a backend of fakes: a loop on the
// test's thread that runs posted tasks until an exit is requested, and
// windows that log what the session does to them.

#include "shell/shell_session.h"

#include "fake_window.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tallygrove::shell {
namespace {

using placement::testing::FakeWindow;

// What happened, in order, from every thread.
class EventLog {
public:
    void add(std::string event)
    {
        std::lock_guard guard(m_lock);
        m_events.push_back(std::move(event));
    }
    std::vector<std::string> events() const
    {
        std::lock_guard guard(m_lock);
        return m_events;
    }
    // The events that start with one of `prefixes`, in order.
    std::vector<std::string> only(std::vector<std::string> const& prefixes) const
    {
        std::vector<std::string> kept;
        for (auto const& event : events()) {
            for (auto const& prefix : prefixes) {
                if (event.rfind(prefix, 0) == 0) {
                    kept.push_back(event);
                    break;
                }
            }
        }
        return kept;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_events;
};

// A loop on the thread that runs it: posted tasks run in order until an
// exit is requested; a closed dispatcher drops what is still queued.
class FakeBackend final : public ShellBackend {
public:
    explicit FakeBackend(EventLog& log)
        : m_log(log)
    {
    }

    LoopAccess loop_access() override
    {
        return {
            .on_loop_thread = [this] { return std::this_thread::get_id() == m_loop_thread; },
            .post = [this](std::function<void()> task) { return post(std::move(task)); },
        };
    }

    int run_loop(std::function<void()> first) override
    {
        m_loop_thread = std::this_thread::get_id();
        std::unique_lock guard(m_lock);
        // Before what the test queued, as the real loops run it first.
        m_tasks.push_front(std::move(first));
        while (!m_exit_code) {
            m_changed.wait(guard, [this] { return m_exit_code || !m_tasks.empty(); });
            while (!m_exit_code && !m_tasks.empty()) {
                auto task = std::move(m_tasks.front());
                m_tasks.pop_front();
                guard.unlock();
                task();
                guard.lock();
            }
        }
        m_log.add("loop ended");
        return *m_exit_code;
    }

    void request_exit(int code) override
    {
        m_log.add(std::this_thread::get_id() == m_loop_thread ? "exit requested on the loop"
                                                                : "exit requested off the loop");
        std::lock_guard guard(m_lock);
        m_exit_code = code;
        m_changed.notify_all();
    }

    void close_dispatcher() override
    {
        std::lock_guard guard(m_lock);
        if (m_closed)
            return;
        m_closed = true;
        m_tasks.clear();
        m_log.add("dispatcher closed");
    }

    Result<std::shared_ptr<BackendWindow>> make_window(WindowDefinition const& definition,
        SessionParts const& parts) override
    {
        if (definition.label == failing_label)
            return make_error("the fake cannot make \"" + definition.label + "\"");
        m_engine_made = true;
        m_bridge = parts.bridge;
        auto window = std::make_shared<FakeWindow>(definition.label);
        window->listen([this](std::string const& call) {
            if (call.rfind("close", 0) == 0 || call.rfind("settle_before_going", 0) == 0)
                m_log.add(call);
        });
        windows.push_back(window);
        observer = &parts.observer;
        return std::shared_ptr<BackendWindow>(window);
    }

    void release_later(std::shared_ptr<BackendWindow> window) override { released.push_back(std::move(window)); }

    void release_engine() override
    {
        if (std::exchange(m_engine_made, false))
            m_log.add("engine released");
    }

    Result<std::vector<MonitorBounds>> monitors() override { return std::vector<MonitorBounds> { { 0, 0, 1920, 1080 } }; }
    CoordinateLimits coordinate_limits() const override { return { -100, 100, 1, 100 }; }

    bool post(std::function<void()> task)
    {
        std::lock_guard guard(m_lock);
        if (m_closed)
            return false;
        m_tasks.push_back(std::move(task));
        m_changed.notify_all();
        return true;
    }

    bool closed() const
    {
        std::lock_guard guard(m_lock);
        return m_closed;
    }

    PageBridge* bridge() const { return m_bridge; }

    std::string failing_label;
    std::vector<std::shared_ptr<FakeWindow>> windows;
    std::vector<std::shared_ptr<BackendWindow>> released;
    WindowObserver* observer { nullptr };

private:
    EventLog& m_log;
    std::thread::id m_loop_thread;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_tasks;
    std::optional<int> m_exit_code;
    bool m_closed { false };
    bool m_engine_made { false };
    PageBridge* m_bridge { nullptr };
};

enum class Throws { Never, OnCreated, OnExit, OnDestroy };

// Logs its hooks; on exit it checks what the exit order promises it: the
// loop refuses other threads, the page operations still take calls and the
// windows still stand.
class RecordingExtension final : public Extension {
public:
    RecordingExtension(std::string name, EventLog& log, FakeBackend& backend, Throws throws = Throws::Never)
        : m_name(std::move(name))
        , m_log(log)
        , m_backend(backend)
        , m_throws(throws)
    {
    }

    ~RecordingExtension() override
    {
        // The page operations have ended before their owners go.
        bool refused = !m_context->page_operations
                            .register_operation("late", m_name, OperationKind::Immediate,
                                PageOperationHandler([](nlohmann::json const&) -> PageAnswer { return nlohmann::json(); }))
                            .ok();
        m_log.add("destroyed " + m_name + (refused ? " (operations ended)" : " (operations still open)"));
    }

    std::string_view name() const override { return m_name; }

    Result<void> initialize(ShellContext& context) override
    {
        m_context = &context;
        m_log.add("initialized " + m_name);
        return {};
    }

    void on_window_prepared(ShellWindow& window) override { m_log.add("prepared " + m_name + " " + window.label()); }

    void on_window_created(ShellWindow& window) override
    {
        m_log.add("created " + m_name + " " + window.label());
        if (m_throws == Throws::OnCreated)
            throw std::runtime_error("created hook fails");
    }

    void on_window_event(ShellWindow& window, WindowEvent const& event) override
    {
        if (std::holds_alternative<CloseRequested>(event))
            m_log.add("close requested " + m_name + " " + window.label());
    }

    void on_exit() override
    {
        bool windows_open = !m_context->windows.open_windows().empty();
        m_log.add("exit " + m_name + (m_backend.closed() ? " (dispatcher closed)" : " (dispatcher open)")
            + (windows_open ? " (windows open)" : " (no window)"));
        if (m_throws == Throws::OnExit)
            throw std::runtime_error("exit hook fails");
    }

private:
    std::string m_name;
    EventLog& m_log;
    FakeBackend& m_backend;
    Throws m_throws;
    ShellContext* m_context { nullptr };
};

AppConfiguration configuration_with(std::vector<std::string> const& labels)
{
    AppConfiguration configuration;
    configuration.build.frontend_address = Url::parse("https://app.example/").value();
    for (auto const& label : labels) {
        WindowDefinition definition;
        definition.label = label;
        configuration.windows.push_back(definition);
    }
    return configuration;
}

struct SessionFixture : ::testing::Test {
    EventLog log;
    std::unique_ptr<FakeBackend> owned_backend = std::make_unique<FakeBackend>(log);
    FakeBackend& backend = *owned_backend;

    std::unique_ptr<ShellSession> make_session(std::vector<Throws> const& extensions,
        std::vector<std::string> const& labels = { "main" })
    {
        ExtensionList list;
        for (std::size_t index = 0; index < extensions.size(); ++index)
            list.push_back(std::make_unique<RecordingExtension>("e" + std::to_string(index + 1), log, backend,
                extensions[index]));
        auto session = std::make_unique<ShellSession>(std::move(owned_backend), std::move(list),
            configuration_with(labels));
        auto initialized = session->initialize_extensions();
        EXPECT_TRUE(initialized.ok());
        return session;
    }

    // Queued for the loop: runs once the windows are made.
    void then_on_loop(std::function<void()> task) { backend.post(std::move(task)); }
};

// The whole order, once: made, prepared, shown, settled and announced;
// then the loop ends and the session goes down in its fixed order.
TEST_F(SessionFixture, EndsInItsOrderWhenTheLastWindowCloses)
{
    auto session = make_session({ Throws::Never, Throws::Never });
    then_on_loop([&] {
        backend.windows.at(0)->settle();
        backend.observer->on_window_destroyed(*backend.windows.at(0));
    });
    EXPECT_EQ(session->run(), 0);

    std::vector<std::string> expected {
        "initialized e1",
        "initialized e2",
        "prepared e1 main",
        "prepared e2 main",
        "created e1 main",
        "created e2 main",
        "exit requested on the loop",
        "loop ended",
        "dispatcher closed",
        "exit e1 (dispatcher closed) (no window)",
        "exit e2 (dispatcher closed) (no window)",
        "destroyed e1 (operations ended)",
        "destroyed e2 (operations ended)",
        "engine released",
    };
    EXPECT_EQ(log.events(), expected);
    // The closed window is let go of a turn later, never inside its own destroy handler.
    EXPECT_EQ(backend.released.size(), 1u);
}

// A window still open at exit: it is announced as created before the exit
// hook, the extensions hear the exit while it stands, and it is closed only
// after the extensions are gone.
TEST_F(SessionFixture, AWindowStillOpenIsSettledBeforeTheExitAndClosedAfterTheExtensions)
{
    auto session = make_session({ Throws::Never });
    then_on_loop([&] { session->request_exit(7); });
    EXPECT_EQ(session->run(), 7);

    std::vector<std::string> expected {
        "loop ended",
        "dispatcher closed",
        "settle_before_going main",
        "created e1 main",
        "exit e1 (dispatcher closed) (windows open)",
        "destroyed e1 (operations ended)",
        "close main",
        "engine released",
    };
    EXPECT_EQ(log.only({ "loop", "dispatcher", "settle", "created", "exit e", "destroyed", "close", "engine" }),
        expected);
}

// A hook that throws is reported and stops nothing: the other extensions
// still hear, and the exit goes on in its order.
TEST_F(SessionFixture, AHookThatThrowsStopsNeitherTheOtherExtensionsNorTheExit)
{
    auto session = make_session({ Throws::OnCreated, Throws::OnExit, Throws::Never });
    then_on_loop([&] {
        backend.windows.at(0)->settle();
        session->request_exit(3);
    });
    ::testing::internal::CaptureStderr();
    int code = session->run();
    std::string reported = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 3);

    std::vector<std::string> expected {
        "created e1 main",
        "created e2 main",
        "created e3 main",
        "exit e1 (dispatcher closed) (windows open)",
        "exit e2 (dispatcher closed) (windows open)",
        "exit e3 (dispatcher closed) (windows open)",
        "destroyed e1 (operations ended)",
        "destroyed e2 (operations ended)",
        "destroyed e3 (operations ended)",
        "close main",
        "engine released",
    };
    EXPECT_EQ(log.only({ "created", "exit e", "destroyed", "close", "engine" }), expected);
    EXPECT_NE(reported.find("the window-created hook"), std::string::npos) << reported;
    EXPECT_NE(reported.find("the exit hook"), std::string::npos) << reported;
}

// A worker's exit request travels to the loop and ends it there; the exit
// then runs on the loop thread in its usual order.
TEST_F(SessionFixture, AnExitRequestedFromAWorkerEndsTheLoopOnItsThread)
{
    auto session = make_session({ Throws::Never });
    std::thread worker;
    then_on_loop([&] { worker = std::thread([&] { session->request_exit(5); }); });
    EXPECT_EQ(session->run(), 5);
    worker.join();

    std::vector<std::string> expected {
        "exit requested on the loop",
        "loop ended",
        "dispatcher closed",
        "exit e1 (dispatcher closed) (windows open)",
        "destroyed e1 (operations ended)",
        "close main",
        "engine released",
    };
    EXPECT_EQ(log.only({ "exit", "loop", "dispatcher", "destroyed", "close", "engine" }), expected);
}

// Once the loop has ended, a worker's request finds the dispatcher closed
// and is dropped: it neither reaches the ended loop nor blocks the worker.
TEST_F(SessionFixture, AnExitRequestedFromAWorkerAfterTheEndIsDropped)
{
    auto session = make_session({ Throws::Never });
    then_on_loop([&] { session->request_exit(0); });
    EXPECT_EQ(session->run(), 0);
    std::thread([&] { session->request_exit(9); }).join();
    EXPECT_EQ(log.only({ "exit requested" }), std::vector<std::string> { "exit requested on the loop" });
}

// A close request reaches every extension as a window event; the session
// itself does not close the window.
TEST_F(SessionFixture, WindowEventsReachEveryExtension)
{
    auto session = make_session({ Throws::Never, Throws::Never });
    then_on_loop([&] {
        backend.observer->on_window_event(*backend.windows.at(0), CloseRequested {});
        session->request_exit(0);
    });
    EXPECT_EQ(session->run(), 0);
    EXPECT_EQ(log.only({ "close" }),
        (std::vector<std::string> { "close requested e1 main", "close requested e2 main", "close main" }));
}

// Only the windows whose definition asks to be created are made, in order,
// and the window services find them by label while they are open.
TEST_F(SessionFixture, MakesTheDefinedWindowsAndServesThemByLabel)
{
    auto configuration = configuration_with({ "main", "hidden", "second" });
    configuration.windows[1].create = false;
    ExtensionList none;
    ShellSession session(std::move(owned_backend), std::move(none), std::move(configuration));
    ASSERT_TRUE(session.initialize_extensions().ok());
    std::vector<std::string> labels;
    bool second_found = false;
    then_on_loop([&] {
        for (auto const& window : session.open_windows())
            labels.push_back(window->label());
        second_found = session.window_by_label("second") != nullptr;
        session.request_exit(0);
    });
    EXPECT_EQ(session.run(), 0);
    EXPECT_EQ(labels, (std::vector<std::string> { "main", "second" }));
    EXPECT_TRUE(second_found);
    EXPECT_EQ(session.window_by_label("second"), nullptr);
    EXPECT_EQ(session.coordinate_limits().greatest_position, 100);
    ASSERT_TRUE(session.monitors().ok());
    EXPECT_NE(backend.bridge(), nullptr) << "the engine is handed the page bridge with the first window";
}

// A window that cannot be made ends the process with the start-up failure line.
TEST(ShellSessionDeath, AWindowThatCannotBeMadeFailsTheStartUp)
{
    EXPECT_EXIT(
        {
            EventLog log;
            auto backend = std::make_unique<FakeBackend>(log);
            backend->failing_label = "main";
            ShellSession session(std::move(backend), {}, configuration_with({ "main" }));
            if (session.initialize_extensions().ok())
                session.run();
        },
        ::testing::ExitedWithCode(101), "Failed to setup app: the fake cannot make \"main\"");
}

}
}
