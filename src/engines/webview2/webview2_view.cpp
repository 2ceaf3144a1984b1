#include "engines/webview2/webview2_view.h"

#include "platform/fatal_exit.h"
#include "platform/user_folders.h"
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

// The profile lives in the identifier's folder inside the user's local
// application-data folder, unless the definition names one; it is made,
// with its parents, when nothing stands there. Nothing when Windows cannot
// give the folder: the engine then keeps its own default.
Result<std::optional<std::filesystem::path>> prepare_profile_folder(WindowDefinition const& d,
    AppIdentity const& identity)
{
    std::optional<std::filesystem::path> folder;
    if (d.data_directory)
        folder = std::filesystem::path(wide_from_utf8(*d.data_directory));
    else if (auto local = local_data_folder())
        folder = *local / wide_from_utf8(identity.identifier);
    else
        return folder;
    if (GetFileAttributesW(folder->c_str()) != INVALID_FILE_ATTRIBUTES)
        return folder;
    std::error_code error;
    std::filesystem::create_directories(*folder, error);
    if (error)
        return make_error("cannot create the profile folder " + utf8_path(*folder) + ": " + error.message());
    return folder;
}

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
    WindowDefinition definition;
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

    State(HWND parent_window, WindowDefinition const& d, WebView2ViewSetup view_setup)
        : parent(parent_window)
        , definition(d)
        , setup(view_setup)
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
            = wide_from_utf8(definition.additional_browser_args.value_or(default_browser_arguments));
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
        ComPtr<ICoreWebView2Settings> settings;
        if (HRESULT got = webview->get_Settings(&settings); FAILED(got))
            return com_error("ICoreWebView2::get_Settings", got);
        auto applied = apply_view_settings(settings.Get(), definition);
        if (!applied)
            return applied.error();
        for (auto const& skipped : applied.value().skipped)
            report_failure("the WebView2 Runtime is too old for a setting of the view",
                skipped + " is left at the engine's default");
        if (auto placed = place(); !placed)
            return placed;
        if (definition.background_color)
            set_background(*definition.background_color);
        if (definition.focus && definition.focusable)
            controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
        auto attached = WebView2Bridge::attach(webview, environment, { definition.label, definition.label },
            setup.context.bridge);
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

    Result<void> attach_navigation()
    {
        permissions::OriginRules origins { .frontend_address = setup.context.configuration.build.frontend_address,
            .custom_protocols = { bridge_scheme } };
        std::weak_ptr<State> weak = weak_from_this();
        auto attached = WebView2Navigation::attach(parent, webview,
            { std::get<ExternalAddress>(definition.url).url.href(), std::move(origins),
                setup.context.configuration.identity.product_name, bounds_follower(),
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
        permissions::OriginRules origins { .frontend_address = setup.context.configuration.build.frontend_address,
            .custom_protocols = { bridge_scheme } };
        auto attached = WebView2FailurePages::attach(webview, setup.context.dispatcher, std::move(origins));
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
        permissions::OriginRules origins { .frontend_address = setup.context.configuration.build.frontend_address,
            .custom_protocols = { bridge_scheme } };
        auto attached = WebView2Permissions::attach(parent, webview,
            { std::move(origins), setup.context.configuration.identity.product_name, site_answers });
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
        auto script = wide_from_utf8(bridge_bootstrap_script(setup.context.bridge_key, bridge_protocol_address,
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
        auto address = wide_from_utf8(std::get<ExternalAddress>(definition.url).url.href());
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

Result<std::unique_ptr<ChildView>> WebView2View::create(HWND parent, WindowDefinition const& definition,
    WebView2ViewSetup setup)
{
    // This shell carries no pages of its own.
    if (!std::holds_alternative<ExternalAddress>(definition.url))
        return make_error("window \"" + definition.label + "\" asks for a start page this shell does not serve");
    auto profile = prepare_profile_folder(definition, setup.context.configuration.identity);
    if (!profile)
        return profile.error();
    auto state = std::make_shared<State>(parent, definition, setup);
    GetClientRect(parent, &state->bounds);
    state->profile = std::move(profile).value();
    state->site_answers = remembered_site_answers(state->profile);
    if (auto started = state->start(); !started)
        return started.error();
    return std::unique_ptr<ChildView>(new WebView2View(std::move(state)));
}

WebView2View::~WebView2View()
{
    m_state->close();
}

void WebView2View::fill(RECT const& area)
{
    m_state->bounds = area;
    if (m_state->stopped)
        m_state->stopped->fill(area);
    if (m_state->controller)
        m_state->controller->put_Bounds(m_state->page_bounds());
}

void WebView2View::parent_moved()
{
    if (m_state->controller)
        m_state->controller->NotifyParentWindowPositionChanged();
}

void WebView2View::set_minimized(bool minimized)
{
    m_state->minimized = minimized;
    if (m_state->controller)
        m_state->controller->put_IsVisible(minimized ? FALSE : TRUE);
}

}
