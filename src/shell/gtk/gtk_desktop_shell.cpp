#include "shell/gtk/gtk_desktop_shell.h"

#include "platform/fatal_exit.h"
#include "shell/gtk/missing_runtime_dialog.h"
#include "shell/shell_builder.h"

#include <algorithm>
#include <cstdio>
#include <csignal>
#include <glib-unix.h>
#include <gtk/gtk.h>

namespace tallygrove::shell {
namespace {

// Session logout, kill and Ctrl+C all mean "quit" to a desktop program.
constexpr int exit_signals[] = { SIGTERM, SIGINT, SIGHUP };

std::string display_failure()
{
    char const* display = g_getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return "cannot open a display: DISPLAY is not set";
    return std::string("cannot open display \"") + display + "\"";
}

}

DesktopShell::DesktopShell(std::vector<std::unique_ptr<Extension>> extensions, AppConfiguration configuration)
    : m_configuration(std::move(configuration))
    , m_extensions(std::move(extensions))
    , m_context { m_configuration, *this, m_page_events, m_page_operations }
    , m_loop(g_main_loop_new(nullptr, FALSE))
{
}

DesktopShell::~DesktopShell()
{
    for (auto source : m_signal_sources)
        g_source_remove(source);
    g_main_loop_unref(m_loop);
}

Result<void> DesktopShell::initialize_extensions()
{
    for (auto& extension : m_extensions) {
        if (auto started = extension->initialize(m_context); !started)
            return make_error("extension \"" + std::string(extension->name())
                + "\" failed to initialise: " + started.error().message);
    }
    return {};
}

int DesktopShell::run_loop()
{
    for (int signal_number : exit_signals)
        m_signal_sources.push_back(g_unix_signal_add(signal_number, on_exit_signal, this));
    g_idle_add_full(G_PRIORITY_HIGH, create_configured_windows, this, nullptr);

    g_main_loop_run(m_loop);

    // From here on other threads get an error at once; calls made on this
    // thread still reach the windows that are open.
    m_dispatcher.close();
    // Page operations still running see their window calls fail now; they
    // end before the extensions hear of the exit.
    m_page_operations.shut_down();
    for (auto& extension : m_extensions)
        extension->on_exit();
    return m_exit_code;
}

gboolean DesktopShell::create_configured_windows(gpointer data)
{
    auto& self = *static_cast<DesktopShell*>(data);
    for (auto const& definition : self.m_configuration.windows) {
        if (!definition.create)
            continue;
        if (auto created = self.create_window(definition); !created)
            self.fail_setup(created.error().message);
    }
    return G_SOURCE_REMOVE;
}

Engine* DesktopShell::engine()
{
    if (m_engine)
        return m_engine.get();
    auto loaded = load_engine();
    if (auto* failure = std::get_if<EngineLoadError>(&loaded)) {
        if (failure->kind == EngineFailure::RuntimeMissing)
            show_missing_runtime_dialog();
        fail_setup(failure->description);
    }
    m_engine = std::move(std::get<std::unique_ptr<Engine>>(loaded));
    return m_engine.get();
}

Result<void> DesktopShell::create_window(WindowDefinition const& definition)
{
    auto window = DesktopWindow::create(definition,
        WindowEnvironment { m_configuration.identity, *engine(), m_dispatcher, *this, m_page_events });
    if (!window)
        return window.error();
    {
        std::lock_guard guard(m_windows_lock);
        m_windows.push_back(window.value());
    }
    for (auto& extension : m_extensions)
        extension->on_window_created(*window.value());
    return {};
}

void DesktopShell::fail_setup(std::string const& description)
{
    // A window that cannot be created leaves the loop and the run at once.
    exit_with_line("Failed to setup app: " + description);
}

void DesktopShell::on_window_event(DesktopWindow& window, WindowEvent const& event)
{
    for (auto& extension : m_extensions)
        extension->on_window_event(window, event);
}

void DesktopShell::on_window_destroyed(DesktopWindow& window)
{
    std::shared_ptr<DesktopWindow> closed;
    bool none_left = false;
    {
        std::lock_guard guard(m_windows_lock);
        auto found = std::find_if(m_windows.begin(), m_windows.end(),
            [&](auto const& open) { return open.get() == &window; });
        if (found != m_windows.end()) {
            closed = std::move(*found);
            m_windows.erase(found);
        }
        none_left = m_windows.empty();
    }
    // The window is still inside its own destroy handler: let it go a turn later.
    if (closed)
        g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer) { return G_SOURCE_REMOVE; },
            new std::shared_ptr<DesktopWindow>(std::move(closed)),
            [](gpointer held) { delete static_cast<std::shared_ptr<DesktopWindow>*>(held); });
    // Closing the last window is an exit request that nothing vetoes.
    if (none_left)
        request_exit(0);
}

gboolean DesktopShell::on_exit_signal(gpointer data)
{
    static_cast<DesktopShell*>(data)->request_exit(0);
    return G_SOURCE_CONTINUE;
}

void DesktopShell::request_exit(int code)
{
    m_exit_code = code;
    g_main_loop_quit(m_loop);
}

Result<std::vector<MonitorBounds>> DesktopShell::monitors()
{
    return m_dispatcher.call<std::vector<MonitorBounds>>([]() -> Result<std::vector<MonitorBounds>> {
        GdkDisplay* display = gdk_display_get_default();
        if (display == nullptr)
            return make_error("no display is open");
        std::vector<MonitorBounds> bounds;
        for (int index = 0; index < gdk_display_get_n_monitors(display); ++index) {
            GdkMonitor* monitor = gdk_display_get_monitor(display, index);
            GdkRectangle area;
            gdk_monitor_get_geometry(monitor, &area);
            int scale = gdk_monitor_get_scale_factor(monitor);
            bounds.push_back({ area.x * scale, area.y * scale, static_cast<std::uint32_t>(area.width * scale),
                static_cast<std::uint32_t>(area.height * scale) });
        }
        return bounds;
    });
}

std::vector<std::shared_ptr<ShellWindow>> DesktopShell::open_windows()
{
    std::lock_guard guard(m_windows_lock);
    return { m_windows.begin(), m_windows.end() };
}

std::shared_ptr<ShellWindow> DesktopShell::window_by_label(std::string_view label)
{
    std::lock_guard guard(m_windows_lock);
    for (auto const& window : m_windows) {
        if (window->label() == label)
            return window;
    }
    return nullptr;
}

Result<void> run_shell_backend(std::vector<std::unique_ptr<Extension>> extensions, AppConfiguration configuration)
{
    // A Wayland client cannot place its own window, and the placement memory
    // must; on a Wayland desktop this goes through XWayland.
    gdk_set_allowed_backends("x11,*");
    // The toolkit gets no arguments: the program acts on none, not even
    // --display or --class.
    if (!gtk_init_check(nullptr, nullptr))
        return make_error(display_failure());

    auto shell = std::make_unique<DesktopShell>(std::move(extensions), std::move(configuration));
    if (auto initialized = shell->initialize_extensions(); !initialized)
        return initialized.error();
    int exit_code = shell->run_loop();
    shell.reset();
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(exit_code);
}

}
