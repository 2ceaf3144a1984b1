// A program built on our shell with a definition of its own and two
// extensions that record every notification, in order, into the file named by
// TALLYGROVE_PROBE_LOG. GUI tests read that file to see what the shell did.

#include "config/configuration_builder.h"
#include "platform/fatal_exit.h"
#include "shell/page_events.h"
#include "shell/shell_builder.h"
#include "shell/window_services.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>

using namespace tallygrove;
using namespace tallygrove::shell;

namespace {

class ProbeLog {
public:
    explicit ProbeLog(char const* path)
        : m_file(std::fopen(path, "a"))
    {
        if (m_file == nullptr)
            exit_with_failure("cannot open the probe log", path);
    }

    void write(std::string const& line)
    {
        std::lock_guard guard(m_file_lock);
        std::fprintf(m_file, "%s\n", line.c_str());
        std::fflush(m_file);
    }

private:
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
    RecordingExtension(std::string name, ProbeLog& log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }

    std::string_view name() const override { return m_name; }

    Result<void> initialize(ShellContext& context) override
    {
        m_services = &context.windows;
        m_log.write(m_name + " initialize windows=" + std::to_string(context.windows.open_windows().size()));
        context.page_events.listen([this](DragEvent const& event) { record(event); });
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
    }

private:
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
    WindowServices* m_services { nullptr };
};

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
    char const* log_path = std::getenv("TALLYGROVE_PROBE_LOG");
    if (log_path == nullptr)
        exit_with_failure("shell probe", "TALLYGROVE_PROBE_LOG is not set");
    static ProbeLog log(log_path);

    ShellBuilder builder;
    builder.register_extension(std::make_unique<RecordingExtension>("first", log));
    builder.register_extension(std::make_unique<RecordingExtension>("second", log));
    auto run = std::move(builder).run(probe_configuration());
    if (!run)
        exit_with_failure("error while running the shell probe", run.error().message);
    return 0;
}
