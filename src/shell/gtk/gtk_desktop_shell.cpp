#include "shell/gtk/gtk_desktop_shell.h"

#include "base/exception_boundary.h"
#include "platform/fatal_exit.h"
#include "shell/gtk/engine_paths.h"
#include "shell/gtk/glib_handles.h"
#include "shell/gtk/gtk_quit_signals.h"
#include "shell/gtk/message_catalogs.h"
#include "shell/gtk/missing_runtime_dialog.h"
#include "shell/gtk/x11_geometry.h"
#include "shell/page_bridge_setup.h"
#include "shell/shell_builder.h"

#include <gtk/gtk.h>

namespace tallygrove::shell {
namespace {

std::string display_failure()
{
    char const* display = g_getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return "cannot open a display: DISPLAY is not set";
    return std::string("cannot open display \"") + display + "\"";
}

// With the configuration's switch on, the desktop knows the program by its
// identifier: a notification carries it as its desktop entry (the engine
// reads the default application's id), and the dock groups its windows.
// Non-unique, because every start opens a window of its own and sends
// nothing to one that runs; so the application is registered only to be
// known, and the shell's own loop keeps running the program, with its own
// start-up order and exit codes. Without a session bus it is known to this
// process alone, which is no fault. The switch is off in this program, so
// the engine names its notifications' desktop entry itself.
void make_the_application_known(AppIdentity const& identity)
{
    if (!g_application_id_is_valid(identity.identifier.c_str()))
        return;
    auto* application = gtk_application_new(identity.identifier.c_str(), G_APPLICATION_NON_UNIQUE);
    GError* raw_error = nullptr;
    if (!g_application_register(G_APPLICATION(application), nullptr, &raw_error)) {
        GErrorHandle error(raw_error);
        report_failure("the desktop does not know the program by its identifier", error->message);
    }
    // Kept for the whole run, which ends without destroying it.
    g_application_set_default(G_APPLICATION(application));
}

}

DesktopShell::DesktopShell(ExtensionList extensions, AppConfiguration configuration)
    : m_configuration(std::move(configuration))
    , m_dispatcher(std::make_shared<LoopDispatcher>())
    , m_loop(g_main_loop_new(nullptr, FALSE))
    , m_grant(m_configuration.permissions)
    , m_context { m_configuration, *this, m_page_events, m_page_operations }
    , m_extensions(std::move(extensions))
{
}

DesktopShell::~DesktopShell()
{
    // Normally run() has done all of this already; these are no-ops then.
    m_dispatcher->close();
    m_page_operations.shut_down();
    destroy_extensions(m_extensions);
    close_windows();
    release_engine();
    g_main_loop_unref(m_loop);
}

Result<void> DesktopShell::initialize_extensions()
{
    if (auto bridge = set_up_bridge(); !bridge)
        return bridge;
    return shell::initialize_extensions(m_extensions, m_context);
}

Result<void> DesktopShell::set_up_bridge()
{
    auto bridge
        = set_up_page_bridge(m_configuration, m_grant, m_page_operations, loop_access_of(m_dispatcher), *this);
    if (!bridge)
        return bridge.error();
    m_bridge = std::move(bridge).value();
    return {};
}

int DesktopShell::run()
{
    bool quit_already = watch_quit_signals();
    {
        ScopedQuitHandler quit_loop([this] { request_exit(0); });
        if (quit_already) {
            // A quit that came before the loop ends it as soon as it runs,
            // before any window is made.
            request_exit(0);
        } else {
            g_idle_add_full(G_PRIORITY_HIGH, create_configured_windows, this, nullptr);
        }
        g_main_loop_run(m_loop);
    }
    // From here on a quit signal is swallowed: the shell is already ending,
    // and a repeated Ctrl+C must not cut the exit hook short.
    ScopedQuitHandler ignore_quits(nullptr);

    // Other threads get an error at once from now on; calls made on this
    // thread still reach the windows that are open.
    m_dispatcher->close();
    // A window that has not settled yet has not been announced as created;
    // it is, now that it still exists, before the extensions hear of the exit.
    settle_open_windows();
    notify_extensions(m_extensions, "the exit hook", [](Extension& extension) { extension.on_exit(); });
    // Page operations may still run during the exit hook; their window calls
    // fail at once by now. They end before the extensions that own them.
    m_page_operations.shut_down();
    destroy_extensions(m_extensions);
    close_windows();
    release_engine();
    return m_exit_code;
}

void DesktopShell::request_exit(int code)
{
    m_exit_code = code;
    if (g_main_loop_is_running(m_loop))
        g_main_loop_quit(m_loop);
    else
        // Not yet running: the quit waits for the loop, as a queued one would.
        g_idle_add_full(G_PRIORITY_HIGH, [](gpointer loop) {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        }, g_main_loop_ref(m_loop), reinterpret_cast<GDestroyNotify>(g_main_loop_unref));
}

void DesktopShell::settle_open_windows()
{
    for (auto& window : m_windows.snapshot())
        window->settle_before_going();
}

void DesktopShell::close_windows()
{
    auto closing = m_windows.take_all();
    // The toolkit is called on this thread only; a thread that still holds
    // one of these windows finds it closed.
    for (auto& window : closing)
        window->close();
}

void DesktopShell::release_engine()
{
    m_engine.reset();
}

gboolean DesktopShell::create_configured_windows(gpointer data)
{
    auto& self = *static_cast<DesktopShell*>(data);
    if (auto failure = run_guarded([&] { self.create_windows(); }))
        self.fail_setup(*failure);
    return G_SOURCE_REMOVE;
}

void DesktopShell::create_windows()
{
    for (auto const& definition : m_configuration.windows) {
        if (!definition.create)
            continue;
        if (auto created = create_window(definition); !created)
            fail_setup(created.error().message);
    }
}

Engine* DesktopShell::engine()
{
    if (m_engine)
        return m_engine.get();
    auto loaded = load_engine();
    if (auto* failure = std::get_if<EngineLoadError>(&loaded)) {
        if (failure->kind == EngineFailure::RuntimeMissing)
            show_missing_runtime_dialog(MissingRuntimeCause::EngineMissing);
        fail_setup(failure->description);
    }
    m_engine = std::move(std::get<std::unique_ptr<Engine>>(loaded));
    m_engine->on_fault([this](EngineFault const& fault) { on_engine_fault(fault); });
    if (m_bridge) {
        auto module = engine_module_path();
        m_engine->set_up(EngineSetup {
            .bridge_key = m_bridge->key().text(),
            .extension_folder = module ? web_extension_folder(*module) : std::filesystem::path(),
            .bridge = m_bridge.get(),
        });
    }
    return m_engine.get();
}

void DesktopShell::on_engine_fault(EngineFault const& fault)
{
    // An engine that can show no page at all is a missing runtime: the user
    // is told, with no blank window left behind the dialog, and start-up fails.
    // The engine may call this from inside its own work, so the windows are
    // only taken off the screen; the process ends without destroying them.
    // The dialog runs a loop of its own, in which a window that settles
    // would still be announced as created, and its placement would show it
    // again: nothing is announced from here on.
    m_failing = true;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* window = toplevels; window != nullptr; window = window->next)
        gtk_widget_hide(GTK_WIDGET(window->data));
    g_list_free(toplevels);
    show_missing_runtime_dialog(MissingRuntimeCause::SandboxDenied);
    fail_setup(fault.description);
}

Result<void> DesktopShell::create_window(WindowDefinition const& definition)
{
    auto window = DesktopWindow::create(definition,
        WindowEnvironment { m_configuration.identity, m_configuration.build.frontend_address,
            m_configuration.default_window_icon, *engine(), m_dispatcher, *this, m_page_events });
    if (!window)
        return window.error();
    m_windows.add(window.value());
    auto& created = *window.value();
    notify_extensions(m_extensions, "the window-prepared hook",
        [&](Extension& extension) { extension.on_window_prepared(created); });
    created.present_as_defined(definition);
    // The created hook meets the window as the user will: mapped and placed
    // by the window manager, so that what it reads is where the window is.
    created.when_settled([this, &created] {
        if (m_failing)
            return;
        notify_extensions(m_extensions, "the window-created hook",
            [&](Extension& extension) { extension.on_window_created(created); });
    });
    return {};
}

void DesktopShell::fail_setup(std::string const& description)
{
    // A window that cannot be created leaves the loop and the run at once.
    exit_with_line("Failed to setup app: " + description);
}

void DesktopShell::on_window_event(DesktopWindow& window, WindowEvent const& event)
{
    notify_extensions(m_extensions, "the window-event hook",
        [&](Extension& extension) { extension.on_window_event(window, event); });
}

void DesktopShell::on_window_destroyed(DesktopWindow& window)
{
    auto [closed, none_left] = m_windows.remove(window);
    // The window is still inside its own destroy handler: let it go a turn later.
    if (closed)
        g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer) { return G_SOURCE_REMOVE; },
            new std::shared_ptr<DesktopWindow>(std::move(closed)),
            [](gpointer held) { delete static_cast<std::shared_ptr<DesktopWindow>*>(held); });
    // Closing the last window is an exit request that nothing vetoes.
    if (none_left)
        request_exit(0);
}

Result<std::vector<MonitorBounds>> DesktopShell::monitors()
{
    return m_dispatcher->call<std::vector<MonitorBounds>>([]() -> Result<std::vector<MonitorBounds>> {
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
    return m_windows.as_shell_windows();
}

std::shared_ptr<ShellWindow> DesktopShell::window_by_label(std::string_view label)
{
    return m_windows.by_label(label);
}

CoordinateLimits DesktopShell::coordinate_limits() const
{
    return x11_coordinate_limits();
}

Result<void> run_shell_backend(ExtensionList extensions, AppConfiguration configuration)
{
    // A Wayland client cannot place its own window, and the placement memory
    // must; on a Wayland desktop this goes through XWayland.
    gdk_set_allowed_backends("x11,*");
    use_message_catalogs();
    // The window's class (WM_CLASS "tallygrove", "Tallygrove") is the
    // launcher's StartupWMClass whatever the executable's file is called, and
    // the desktop's words for the program are its product name.
    g_set_prgname(configuration.identity.package.package_name.c_str());
    g_set_application_name(configuration.identity.product_name.c_str());
    // The toolkit gets no arguments: the program acts on none, not even
    // --display or --class.
    if (!gtk_init_check(nullptr, nullptr))
        return make_error(display_failure());
    if (configuration.application.gtk_application_identifier)
        make_the_application_known(configuration.identity);

    auto shell = std::make_unique<DesktopShell>(std::move(extensions), std::move(configuration));
    if (auto initialized = shell->initialize_extensions(); !initialized)
        return initialized.error();
    int exit_code = shell->run();
    shell.reset();
    end_process(exit_code);
}

}
