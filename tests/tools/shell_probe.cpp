// A program built on our shell with a definition of its own and two
// extensions that record every notification, in order, into the file named by
// TALLYGROVE_PROBE_LOG. GUI tests read that file to see what the shell did.
//
// Switches, for the tests of the shell's edges:
//   TALLYGROVE_PROBE_THROW=hook,...  the first extension throws in these hooks
//       (initialize, created, event, exit, drag) after recording them;
//   TALLYGROVE_PROBE_STRESS=1        a third extension whose threads query the
//       windows and monitors without pause, through the close, a quit signal,
//       the exit hook and its own destruction;
//   TALLYGROVE_PROBE_RAISE=SIGNAL    raises SIGTERM, SIGINT or SIGHUP in main,
//       before the shell runs;
//   TALLYGROVE_PROBE_HOLD_EXIT=1     the first extension's exit hook waits for
//       the file LOG.continue, then writes a block of lines that must arrive
//       whole.

#include "config/configuration_builder.h"
#include "platform/fatal_exit.h"
#include "platform/quit_signals.h"
#include "shell/page_events.h"
#include "shell/shell_builder.h"
#include "shell/window_services.h"

#include "stress_extension.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

using namespace tallygrove;
using namespace tallygrove::shell;

namespace {

std::set<std::string> hooks_that_throw()
{
    std::set<std::string> hooks;
    char const* list = std::getenv("TALLYGROVE_PROBE_THROW");
    std::stringstream items(list != nullptr ? list : "");
    for (std::string hook; std::getline(items, hook, ',');)
        hooks.insert(hook);
    return hooks;
}

bool switch_on(char const* name)
{
    char const* value = std::getenv(name);
    return value != nullptr && std::string_view(value) == "1";
}

class ProbeLog {
public:
    explicit ProbeLog(char const* path)
        : m_path(path)
        , m_file(std::fopen(path, "a"))
    {
        if (m_file == nullptr)
            exit_with_failure("cannot open the probe log", path);
    }

    std::string const& path() const { return m_path; }

    void write(std::string const& line)
    {
        std::lock_guard guard(m_file_lock);
        std::fprintf(m_file, "%s\n", line.c_str());
        std::fflush(m_file);
    }

private:
    std::string m_path;
    std::mutex m_file_lock;
    std::FILE* m_file;
};

std::string describe(ShellWindow& window)
{
    std::ostringstream text;
    auto size = window.inner_size();
    auto position = window.outer_position();
    text << window.label();
    if (size)
        text << " size=" << size.value().width << "x" << size.value().height;
    if (position)
        text << " position=" << position.value().x << "," << position.value().y;
    text << " visible=" << window.is_visible().value_or(false) << " decorated=" << window.has_decorations().value_or(false)
         << " maximized=" << window.is_maximized().value_or(false)
         << " fullscreen=" << window.is_fullscreen().value_or(false);
    return text.str();
}

class RecordingExtension final : public Extension {
public:
    RecordingExtension(std::string name, ProbeLog& log, std::set<std::string> throws = {}, bool hold_exit = false)
        : m_name(std::move(name))
        , m_log(log)
        , m_throws(std::move(throws))
        , m_hold_exit(hold_exit)
    {
    }

    std::string_view name() const override { return m_name; }

    Result<void> initialize(ShellContext& context) override
    {
        m_services = &context.windows;
        m_log.write(m_name + " initialize windows=" + std::to_string(context.windows.open_windows().size()));
        context.page_events.listen([this](DragEvent const& event) {
            record(event);
            throw_if("drag");
        });
        throw_if("initialize");
        return {};
    }

    void on_window_created(ShellWindow& window) override
    {
        m_log.write(m_name + " created " + describe(window));
        // The same query from another thread must be carried to the loop.
        std::string label = window.label();
        std::thread([this, label] {
            auto window = m_services->window_by_label(label);
            auto size = window ? window->inner_size() : Result<PhysicalSize>(make_error("no such window"));
            m_log.write(m_name + " thread-query " + label + " "
                + (size ? std::to_string(size.value().width) + "x" + std::to_string(size.value().height)
                        : "error=" + size.error().message));
        }).detach();
        throw_if("created");
    }

    void on_window_event(ShellWindow& window, WindowEvent const& event) override
    {
        std::ostringstream line;
        line << m_name << ' ';
        if (std::holds_alternative<CloseRequested>(event))
            line << "close-requested " << window.label();
        else if (auto const* moved = std::get_if<Moved>(&event))
            line << "moved " << window.label() << ' ' << moved->position.x << ' ' << moved->position.y;
        else if (auto const* resized = std::get_if<Resized>(&event))
            line << "resized " << window.label() << ' ' << resized->size.width << ' ' << resized->size.height;
        m_log.write(line.str());
        throw_if("event");
    }

    void on_exit() override
    {
        std::string open;
        for (auto const& window : m_services->open_windows())
            open += " [" + describe(*window) + "]";
        m_log.write(m_name + " exit open=" + std::to_string(m_services->open_windows().size()) + open);
        // Another thread can no longer be served, and must hear so at once.
        std::string outcome;
        std::thread([&] {
            auto monitors = m_services->monitors();
            outcome = monitors ? "served" : "error=" + monitors.error().message;
        }).join();
        m_log.write(m_name + " thread-query-after-exit " + outcome);
        if (m_hold_exit)
            hold_exit();
        throw_if("exit");
    }

private:
    void throw_if(std::string const& hook)
    {
        if (m_throws.contains(hook))
            throw std::runtime_error(m_name + " throws in " + hook);
    }

    // Stands in for an exit hook that takes a while to write what it keeps:
    // quit signals sent meanwhile must not cut it short.
    void hold_exit()
    {
        m_log.write(m_name + " exit-hold-begin");
        auto go_on = std::filesystem::path(m_log.path() + ".continue");
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists(go_on) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (int line = 0; line < 200; ++line)
            m_log.write(m_name + " exit-block " + std::to_string(line));
        m_log.write(m_name + " exit-hold-end");
    }

    void record(DragEvent const& event)
    {
        std::ostringstream line;
        line << m_name << ' ' << drag_event_name(event.phase) << ' ' << event.window_label;
        for (auto const& path : event.paths)
            line << " path=" << path;
        line << " at=" << event.position.x << "," << event.position.y;
        m_log.write(line.str());
    }

    std::string m_name;
    ProbeLog& m_log;
    std::set<std::string> m_throws;
    bool m_hold_exit;
    WindowServices* m_services { nullptr };
};

int raised_signal()
{
    char const* name = std::getenv("TALLYGROVE_PROBE_RAISE");
    std::string_view value = name != nullptr ? name : "";
    if (value == "SIGTERM")
        return SIGTERM;
    if (value == "SIGINT")
        return SIGINT;
    if (value == "SIGHUP")
        return SIGHUP;
    return 0;
}

AppConfiguration probe_configuration()
{
    auto configuration = build_app_configuration();
    if (!configuration)
        exit_with_failure("probe configuration", configuration.error().message);
    auto result = std::move(configuration).value();
    result.identity.identifier = "com.quorvex.tallygrove.probe";

    auto& probe = result.windows.front();
    probe.label = "probe";
    probe.title = "Shell Probe";
    probe.width = 700.0;
    probe.height = 500.0;
    probe.min_width = 400.0;
    probe.min_height = 300.0;

    // A window that is defined but not created at start.
    WindowDefinition dormant = probe;
    dormant.label = "dormant";
    dormant.title = "Dormant";
    dormant.create = false;
    result.windows.push_back(dormant);
    return result;
}

}

int main()
{
    remember_early_quit_signals();
    char const* log_path = std::getenv("TALLYGROVE_PROBE_LOG");
    if (log_path == nullptr)
        exit_with_failure("shell probe", "TALLYGROVE_PROBE_LOG is not set");
    static ProbeLog log(log_path);

    ShellBuilder builder;
    builder.register_extension(
        std::make_unique<RecordingExtension>("first", log, hooks_that_throw(), switch_on("TALLYGROVE_PROBE_HOLD_EXIT")));
    builder.register_extension(std::make_unique<RecordingExtension>("second", log));
    if (switch_on("TALLYGROVE_PROBE_STRESS"))
        builder.register_extension(make_stress_extension([](std::string const& line) { log.write(line); }));
    if (int signal_number = raised_signal())
        std::raise(signal_number);
    auto run = std::move(builder).run(probe_configuration());
    if (!run)
        exit_with_failure("error while running the shell probe", run.error().message);
    return 0;
}
