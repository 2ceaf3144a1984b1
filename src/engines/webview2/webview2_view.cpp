#include "engines/webview2/webview2_view.h"

#include "platform/fatal_exit.h"
#include "platform/user_language_windows.h"
#include "platform/windows_text.h"
#include "bridge/bridge_protocol.h"
#include "bridge/page_bridge_limits.h"
#include "engines/webview2/webview2_bridge.h"
#include "engines/webview2/webview2_bridge_script.h"
#include "engines/webview2/webview2_stopped_text.h"
#include "engines/webview2/webview2_com.h"
#include "engines/webview2/webview2_downloads.h"
#include "engines/webview2/webview2_environment_options.h"
#include "engines/webview2/webview2_failure_pages.h"
#include "engines/webview2/webview2_navigation.h"
#include "engines/webview2/webview2_permissions.h"
#include "engines/webview2/webview2_settings.h"

#include <filesystem>
#include <system_error>

namespace tallygrove::shell {
namespace {

// The engine's switches when the definition names none of its own.
constexpr char default_browser_arguments[]
    = "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required";

// The answers to the pages' permission questions, in the same file as on
// Linux, inside the profile; the view keeps them across new environments.
std::shared_ptr<site_permissions::SitePermissionMemory> remembered_site_answers(
    std::optional<std::filesystem::path> const& profile)
{
    auto memory = std::make_shared<site_permissions::SitePermissionMemory>(
        profile ? std::optional(*profile / site_permissions::site_permission_file_name) : std::nullopt);
    if (memory->found_damaged())
        report_failure("the remembered permission answers are damaged", "every question is asked again");
    return memory;
}

[[noreturn]] void fail_view(Error const& error)
{
    // The view is the window's whole content: without it the program cannot run.
    exit_with_line("Failed to setup app: " + error.message);
}

}

struct WebView2View::State : std::enable_shared_from_this<WebView2View::State> {
    HWND parent { nullptr };
    ViewSettings settings;
    ViewIdentity identity;
    WebView2ViewSetup setup;
    std::optional<std::filesystem::path> profile;
    RECT bounds {};
    bool minimized { false };
    // A browser process that exits gets one new environment; after a second, the view gives up.
    int browser_restarts { 0 };
    std::unique_ptr<StoppedText> stopped;

    ComPtr<ICoreWebView2Environment> environment;
    ComPtr<ICoreWebView2Controller> controller;
    ComPtr<ICoreWebView2> webview;
    std::unique_ptr<WebView2Bridge> bridge;
    std::unique_ptr<WebView2Navigation> navigation;
    std::unique_ptr<WebView2FailurePages> failure_pages;
    std::unique_ptr<WebView2Downloads> downloads;
    std::shared_ptr<site_permissions::SitePermissionMemory> site_answers;
    std::unique_ptr<WebView2Permissions> permission_requests;
    EventRegistrationToken failure_token {};

    State(HWND parent_window, ViewSettings const& view_settings, ViewIdentity const& view_identity,
        WebView2ViewSetup view_setup)
        : parent(parent_window)
        , settings(view_settings)
        , identity(view_identity)
        , setup(std::move(view_setup))
    {
    }

    template<typename Interface, IID const& interface_id, typename Method>
    ComPtr<Interface> handler(Method method)
    {
        std::weak_ptr<State> weak = weak_from_this();
        return make_handler<Interface, interface_id>([weak, method](auto... arguments) -> HRESULT {
            if (auto self = weak.lock())
                return ((*self).*method)(arguments...);
            return S_OK;
        });
    }

    Result<void> start()
    {
        EnvironmentChoices choices;
        choices.browser_arguments
            = wide_from_utf8(settings.browser_arguments.value_or(default_browser_arguments));
        choices.language = wide_from_utf8(user_interface_language().value_or(""));
        choices.custom_schemes = { wide_from_utf8(bridge_scheme) };
        auto options = make_environment_options(std::move(choices));
        auto completed = handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
            IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(&State::environment_created);
        HRESULT result = setup.loader.create_environment(profile ? profile->c_str() : nullptr, options.Get(),
            completed.Get());
        if (FAILED(result))
            return com_error("CreateCoreWebView2EnvironmentWithOptions", result);
        return {};
    }

    HRESULT environment_created(HRESULT result, ICoreWebView2Environment* created)
    {
        if (FAILED(result) || created == nullptr)
            fail_view(com_error("creating the WebView2 environment", FAILED(result) ? result : E_POINTER));
        environment = created;
        auto completed = handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
            IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(&State::controller_created);
        if (HRESULT asked = environment->CreateCoreWebView2Controller(parent, completed.Get()); FAILED(asked))
            fail_view(com_error("CreateCoreWebView2Controller", asked));
        return S_OK;
    }

    HRESULT controller_created(HRESULT result, ICoreWebView2Controller* created)
    {
        if (FAILED(result) || created == nullptr)
            fail_view(com_error("creating the WebView2 controller", FAILED(result) ? result : E_POINTER));
        controller = created;
        if (auto prepared = prepare_page(); !prepared)
            fail_view(prepared.error());
        return S_OK;
    }

    Result<void> prepare_page()
    {
        if (HRESULT got = controller->get_CoreWebView2(&webview); FAILED(got))
            return com_error("ICoreWebView2Controller::get_CoreWebView2", got);
        ComPtr<ICoreWebView2Settings> engine_settings;
        if (HRESULT got = webview->get_Settings(&engine_settings); FAILED(got))
            return com_error("ICoreWebView2::get_Settings", got);
        auto applied = apply_view_settings(engine_settings.Get(), settings);
        if (!applied)
            return applied.error();
        for (auto const& skipped : applied.value().skipped)
            report_failure("the WebView2 Runtime is too old for a setting of the view",
                skipped + " is left at the engine's default");
        if (auto placed = place(); !placed)
            return placed;
        if (settings.background_color)
            set_background(*settings.background_color);
        if (settings.takes_focus)
            controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
        auto attached = WebView2Bridge::attach(webview, environment, identity, setup.bridge);
        if (!attached)
            return attached.error();
        bridge = std::move(attached).value();
        if (auto navigating = attach_navigation(); !navigating)
            return navigating;
        if (auto failing = attach_failure_pages(); !failing)
            return failing;
        if (auto downloading = attach_downloads(); !downloading)
            return downloading;
        if (auto asking = attach_permissions(); !asking)
            return asking;
        auto failed = handler<ICoreWebView2ProcessFailedEventHandler, IID_ICoreWebView2ProcessFailedEventHandler>(
            &State::process_failed);
        if (HRESULT added = webview->add_ProcessFailed(failed.Get(), &failure_token); FAILED(added))
            return com_error("ICoreWebView2::add_ProcessFailed", added);
        return add_bootstrap();
    }

    // The application's own pages, and our bridge's scheme.
    permissions::OriginRules origin_rules() const
    {
        return { .frontend_address = settings.frontend_address, .custom_protocols = { bridge_scheme } };
    }

    Result<void> attach_navigation()
    {
        std::weak_ptr<State> weak = weak_from_this();
        auto attached = WebView2Navigation::attach(parent, webview,
            { settings.start_address, origin_rules(), settings.application_name, bounds_follower(),
                [weak] {
                    auto self = weak.lock();
                    return self && self->failure_pages ? self->failure_pages->standing_in_for() : std::string();
                } });
        if (!attached)
            return attached.error();
        navigation = std::move(attached).value();
        return {};
    }

    Result<void> attach_failure_pages()
    {
        auto attached = WebView2FailurePages::attach(webview, setup.dispatcher, origin_rules());
        if (!attached)
            return attached.error();
        failure_pages = std::move(attached).value();
        return {};
    }

    Result<void> attach_downloads()
    {
        auto attached = WebView2Downloads::attach(parent, webview, bounds_follower());
        if (!attached)
            return attached.error();
        downloads = std::move(attached).value();
        return {};
    }

    // A bar of ours came or went: the view's bounds are set anew.
    std::function<void()> bounds_follower()
    {
        std::weak_ptr<State> weak = weak_from_this();
        return [weak] {
            if (auto self = weak.lock(); self && self->controller)
                self->controller->put_Bounds(self->page_bounds());
        };
    }

    // The window's client area less what the bars of ours take: the other
    // site's at the top, the downloads' at the foot.
    RECT page_bounds()
    {
        RECT rest = navigation ? navigation->place(bounds) : bounds;
        return downloads ? downloads->place(rest) : rest;
    }

    Result<void> attach_permissions()
    {
        auto attached = WebView2Permissions::attach(parent, webview,
            { origin_rules(), settings.application_name, site_answers });
        if (!attached)
            return attached.error();
        permission_requests = std::move(attached).value();
        return {};
    }

    Result<void> place()
    {
        if (HRESULT put = controller->put_Bounds(page_bounds()); FAILED(put))
            return com_error("ICoreWebView2Controller::put_Bounds", put);
        if (HRESULT put = controller->put_IsVisible(minimized ? FALSE : TRUE); FAILED(put))
            return com_error("ICoreWebView2Controller::put_IsVisible", put);
        return {};
    }

    void set_background(Rgba colour)
    {
        ComPtr<ICoreWebView2Controller2> second;
        if (FAILED(query_interface(controller.Get(), IID_ICoreWebView2Controller2, second))) {
            report_failure("the WebView2 Runtime is too old for a setting of the view",
                "the background colour is left at the engine's default");
            return;
        }
        second->put_DefaultBackgroundColor({ colour.alpha, colour.red, colour.green, colour.blue });
    }

    Result<void> add_bootstrap()
    {
        auto script = wide_from_utf8(bridge_bootstrap_script(setup.bridge_key, bridge_protocol_address,
            message_channel_limit));
        auto added = handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
            IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(&State::bootstrap_added);
        if (HRESULT result = webview->AddScriptToExecuteOnDocumentCreated(script.c_str(), added.Get()); FAILED(result))
            return com_error("ICoreWebView2::AddScriptToExecuteOnDocumentCreated", result);
        return {};
    }

    // The first document is asked for only once every document is sure to get the bridge.
    HRESULT bootstrap_added(HRESULT result, LPCWSTR)
    {
        if (FAILED(result))
            fail_view(com_error("adding the page bridge's script", result));
        auto address = wide_from_utf8(settings.start_address);
        if (HRESULT navigated = webview->Navigate(address.c_str()); FAILED(navigated))
            fail_view(com_error("ICoreWebView2::Navigate", navigated));
        return S_OK;
    }

    HRESULT process_failed(ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* arguments)
    {
        COREWEBVIEW2_PROCESS_FAILED_KIND kind {};
        if (FAILED(arguments->get_ProcessFailedKind(&kind)))
            return S_OK;
        switch (kind) {
        case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
        case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
            // As on Linux: the page comes back in a new render process.
            webview->Reload();
            return S_OK;
        case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
            close();
            if (browser_restarts++ == 0) {
                if (auto started = start(); !started)
                    fail_view(started.error());
            } else {
                stopped = std::make_unique<StoppedText>(parent, bounds);
            }
            return S_OK;
        default:
            // The engine brings back its other processes itself.
            return S_OK;
        }
    }

    void close()
    {
        // Running downloads are cancelled while the engine is still there to hear it.
        downloads.reset();
        bridge.reset();
        permission_requests.reset();
        failure_pages.reset();
        navigation.reset();
        if (webview)
            webview->remove_ProcessFailed(failure_token);
        if (controller)
            controller->Close();
        webview.Reset();
        controller.Reset();
        environment.Reset();
    }
};

Result<std::unique_ptr<EngineView>> WebView2View::create(HWND parent, ViewSettings const& settings,
    ViewIdentity const& identity, WebView2ViewSetup setup)
{
    auto state = std::make_shared<State>(parent, settings, identity, std::move(setup));
    GetClientRect(parent, &state->bounds);
    state->profile = settings.profile_folder;
    state->site_answers = remembered_site_answers(state->profile);
    if (auto started = state->start(); !started)
        return started.error();
    return std::unique_ptr<EngineView>(new WebView2View(std::move(state)));
}

WebView2View::~WebView2View()
{
    m_state->close();
}

void WebView2View::place(ViewArea const& area)
{
    m_state->bounds = rect_of(area);
    if (m_state->stopped)
        m_state->stopped->fill(m_state->bounds);
    if (m_state->controller)
        m_state->controller->put_Bounds(m_state->page_bounds());
}

void WebView2View::window_moved()
{
    if (m_state->controller)
        m_state->controller->NotifyParentWindowPositionChanged();
}

void WebView2View::window_showing(WindowShowing showing)
{
    bool minimized = showing == WindowShowing::Minimized;
    m_state->minimized = minimized;
    if (m_state->controller)
        m_state->controller->put_IsVisible(minimized ? FALSE : TRUE);
}

}
