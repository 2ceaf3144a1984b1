// What happens when code called from C throws: the loop dispatcher, the
// extension hooks and the page-event channel turn it into the error path
// that fits, and nothing unwinds further.

#include "config/app_configuration.h"
#include "shell/extension_hooks.h"
#include "shell/gtk/loop_dispatcher.h"
#include "shell/page_events.h"
#include "shell/page_operations.h"
#include "shell/window_services.h"

#include <atomic>
#include <glib.h>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <thread>

using namespace tallygrove;
using namespace tallygrove::shell;

namespace {

struct Thrown {
    char const* name;
    std::function<void()> raise;
    char const* description;
};

Thrown const thrown_kinds[] = {
    { "runtime_error", [] { throw std::runtime_error("boom"); }, "exception: boom" },
    { "bad_alloc", [] { throw std::bad_alloc(); }, "exception: std::bad_alloc" },
    { "not_an_exception", [] { throw 42; }, "unknown exception" },
};

class EveryThrownKind : public testing::TestWithParam<Thrown> { };

std::string name_of(testing::TestParamInfo<Thrown> const& info) { return info.param.name; }

}

TEST_P(EveryThrownKind, RunGuardedGivesBackWhatWasThrown)
{
    auto failure = run_guarded(GetParam().raise);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(*failure, GetParam().description);
    EXPECT_FALSE(run_guarded([] { }).has_value());
}

TEST_P(EveryThrownKind, DispatchedCallThatThrowsReleasesItsCallerWithAnError)
{
    LoopDispatcher dispatcher;
    auto raise = GetParam().raise;
    std::atomic<bool> done { false };
    Result<int> outcome = 0;
    std::thread caller([&] {
        outcome = dispatcher.call<int>([&]() -> Result<int> {
            raise();
            return 1;
        });
        done = true;
    });
    // The call is carried to this thread, which runs it inside a GLib dispatch.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the caller was never released";
        g_main_context_iteration(nullptr, FALSE);
    }
    caller.join();
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().message,
        std::string("the call on the event loop failed with an ") + GetParam().description);
}

TEST_P(EveryThrownKind, PageEventListenerThatThrowsDoesNotKeepTheEventFromTheOthers)
{
    PageEventChannel channel;
    std::vector<std::string> heard;
    auto raise = GetParam().raise;
    channel.listen([&](DragEvent const&) {
        heard.push_back("first");
        raise();
    });
    channel.listen([&](DragEvent const& event) { heard.push_back("second " + event.window_label); });
    testing::internal::CaptureStderr();
    channel.emit(DragEvent { "main", DragPhase::Drop, { "/tmp/a" }, { 1, 2 } });
    auto reported = testing::internal::GetCapturedStderr();
    EXPECT_EQ(heard, (std::vector<std::string> { "first", "second main" }));
    EXPECT_NE(reported.find(std::string("a listener of drag-drop failed: ") + GetParam().description), std::string::npos)
        << reported;
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryThrownKind, testing::ValuesIn(thrown_kinds), name_of);

namespace {

class ScriptedExtension final : public Extension {
public:
    ScriptedExtension(std::string name, std::vector<std::string>& heard, bool throws)
        : m_name(std::move(name))
        , m_heard(heard)
        , m_throws(throws)
    {
    }

    std::string_view name() const override { return m_name; }

    Result<void> initialize(ShellContext&) override
    {
        hear("initialize");
        return {};
    }

    void on_exit() override { hear("exit"); }

private:
    void hear(std::string const& hook)
    {
        m_heard.push_back(m_name + " " + hook);
        if (m_throws)
            throw std::runtime_error(m_name + " fails in " + hook);
    }

    std::string m_name;
    std::vector<std::string>& m_heard;
    bool m_throws;
};

class NoWindows final : public WindowServices {
public:
    Result<std::vector<MonitorBounds>> monitors() override { return std::vector<MonitorBounds> {}; }
    std::vector<std::shared_ptr<ShellWindow>> open_windows() override { return {}; }
    std::shared_ptr<ShellWindow> window_by_label(std::string_view) override { return nullptr; }
};

ExtensionList three_with_a_thrower_in_the_middle(std::vector<std::string>& heard)
{
    ExtensionList extensions;
    extensions.push_back(std::make_unique<ScriptedExtension>("a", heard, false));
    extensions.push_back(std::make_unique<ScriptedExtension>("b", heard, true));
    extensions.push_back(std::make_unique<ScriptedExtension>("c", heard, false));
    return extensions;
}

}

TEST(ExtensionHooks, HookThatThrowsIsReportedAndTheRemainingHooksStillRun)
{
    std::vector<std::string> heard;
    auto extensions = three_with_a_thrower_in_the_middle(heard);
    testing::internal::CaptureStderr();
    notify_extensions(extensions, "the exit hook", [](Extension& extension) { extension.on_exit(); });
    auto reported = testing::internal::GetCapturedStderr();
    EXPECT_EQ(heard, (std::vector<std::string> { "a exit", "b exit", "c exit" }));
    EXPECT_NE(reported.find("extension \"b\" failed in the exit hook: exception: b fails in exit"), std::string::npos)
        << reported;
}

TEST(ExtensionHooks, InitialiseHookThatThrowsStopsTheShellFromBeingBuilt)
{
    std::vector<std::string> heard;
    auto extensions = three_with_a_thrower_in_the_middle(heard);
    AppConfiguration configuration;
    NoWindows windows;
    PageEventChannel page_events;
    PageOperationRegistry page_operations;
    ShellContext context { configuration, windows, page_events, page_operations };
    auto started = initialize_extensions(extensions, context);
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error().message, "extension \"b\" failed to initialise: exception: b fails in initialize");
    // The extension after the failing one is never started.
    EXPECT_EQ(heard, (std::vector<std::string> { "a initialize", "b initialize" }));
}
