#include "shell/gtk/gtk_shell_backend.h"

#include "base/exception_boundary.h"
#include "platform/fatal_exit.h"
#include "shell/gtk/engine_paths.h"
#include "glib/glib_handles.h"
#include "shell/gtk/message_catalogs.h"
#include "shell/gtk/missing_runtime_dialog.h"
#include "shell/gtk/x11_geometry.h"
#include "bridge/page_bridge_setup.h"
#include "shell/shell_session.h"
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

GtkShellBackend::GtkShellBackend()
    : m_dispatcher(std::make_shared<LoopDispatcher>())
    , m_loop(g_main_loop_new(nullptr, FALSE))
{
}

GtkShellBackend::~GtkShellBackend()
{
    m_engine.reset();
    g_main_loop_unref(m_loop);
}

LoopAccess GtkShellBackend::loop_access()
{
    return loop_access_of(m_dispatcher);
}

int GtkShellBackend::run_loop(std::function<void()> first)
{
    m_first = std::move(first);
    bool quit_already = watch_quit_signals();
    {
        ScopedQuitHandler quit_loop([this] { request_exit(0); });
        if (quit_already) {
            // A quit that came before the loop ends it as soon as it runs,
            // before any window is made.
            request_exit(0);
        } else {
            g_idle_add_full(G_PRIORITY_HIGH, run_first, this, nullptr);
        }
        g_main_loop_run(m_loop);
    }
    m_ignore_quits.emplace(nullptr);
    return m_exit_code;
}

gboolean GtkShellBackend::run_first(gpointer data)
{
    auto& self = *static_cast<GtkShellBackend*>(data);
    // The session's own start keeps every exception inside.
    if (auto first = std::exchange(self.m_first, nullptr))
        first();
    return G_SOURCE_REMOVE;
}

void GtkShellBackend::request_exit(int code)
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

void GtkShellBackend::close_dispatcher()
{
    m_dispatcher->close();
}

void GtkShellBackend::release_later(std::shared_ptr<BackendWindow> window)
{
    g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer) { return G_SOURCE_REMOVE; },
        new std::shared_ptr<BackendWindow>(std::move(window)),
        [](gpointer held) { delete static_cast<std::shared_ptr<BackendWindow>*>(held); });
}

void GtkShellBackend::release_engine()
{
    m_engine.reset();
}

Engine* GtkShellBackend::engine(SessionParts const& parts)
{
    if (m_engine)
        return m_engine.get();
    m_observer = &parts.observer;
    auto loaded = load_engine();
    if (auto* failure = std::get_if<EngineLoadError>(&loaded)) {
        if (failure->kind == EngineFailure::RuntimeMissing)
            show_missing_runtime_dialog(MissingRuntimeCause::EngineMissing);
        fail_setup(failure->description);
    }
    m_engine = std::move(std::get<std::unique_ptr<Engine>>(loaded));
    m_engine->on_fault([this](EngineFault const& fault) { on_engine_fault(fault); });
    if (parts.bridge) {
        auto module = engine_module_path();
        m_engine->set_up(EngineSetup {
            .bridge_key = parts.bridge->key().text(),
            .extension_folder = module ? web_extension_folder(*module) : std::filesystem::path(),
            .bridge = parts.bridge,
        });
    }
    return m_engine.get();
}

void GtkShellBackend::on_engine_fault(EngineFault const& fault)
{
    // An engine that can show no page at all is a missing runtime: the user
    // is told, with no blank window left behind the dialog, and start-up fails.
    // The engine may call this from inside its own work, so the windows are
    // only taken off the screen; the process ends without destroying them.
    // The dialog runs a loop of its own, in which nothing is announced.
    if (m_observer)
        m_observer->on_engine_failing();
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* window = toplevels; window != nullptr; window = window->next)
        gtk_widget_hide(GTK_WIDGET(window->data));
    g_list_free(toplevels);
    show_missing_runtime_dialog(MissingRuntimeCause::SandboxDenied);
    fail_setup(fault.description);
}

Result<std::shared_ptr<BackendWindow>> GtkShellBackend::make_window(WindowDefinition const& definition,
    SessionParts const& parts)
{
    auto window = DesktopWindow::create(definition,
        WindowEnvironment { parts.configuration.identity, parts.configuration.build.frontend_address,
            parts.configuration.default_window_icon, *engine(parts), m_dispatcher, parts.observer,
            parts.page_events });
    if (!window)
        return window.error();
    return std::shared_ptr<BackendWindow>(std::move(window).value());
}

Result<std::vector<MonitorBounds>> GtkShellBackend::monitors()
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

CoordinateLimits GtkShellBackend::coordinate_limits() const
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

    return run_shell_session(std::make_unique<GtkShellBackend>(), std::move(extensions), std::move(configuration));
}

}
