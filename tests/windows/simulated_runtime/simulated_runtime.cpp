// The simulated runtime's entry points, its loop on the creating thread,
// and the environment, controller, web view and settings.

#include "simulated_runtime.h"

#include "simulated_downloads.h"
#include "simulated_navigation.h"
#include "simulated_page.h"

#include <cstdlib>
#include <deque>
#include <mutex>

namespace simulation {
namespace {

constexpr wchar_t loop_class[] = L"TallygroveSimulatedRuntimeLoop";
constexpr wchar_t page_class[] = L"TallygroveSimulatedPage";
constexpr UINT run_tasks = WM_APP + 1;
constexpr UINT_PTR control_timer = 1;

HWND loop_window = nullptr;
std::mutex tasks_lock;
std::deque<std::function<void()>> tasks;
WebView* the_webview = nullptr;

LRESULT CALLBACK loop_procedure(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message == run_tasks) {
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard guard(tasks_lock);
                if (tasks.empty())
                    break;
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            task();
        }
        return 0;
    }
    if (message == WM_TIMER && w == control_timer) {
        // The page's next events wait for the handler that runs; the log
        // says so, once for each wait.
        static bool held = false;
        if (handlers_running > 0) {
            if (!std::exchange(held, true))
                record({ { "call", "held-while-a-handler-runs" } });
            return 0;
        }
        held = false;
        read_control_commands();
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

void register_classes()
{
    WNDCLASSW loop {};
    loop.lpfnWndProc = loop_procedure;
    loop.hInstance = GetModuleHandleW(nullptr);
    loop.lpszClassName = loop_class;
    RegisterClassW(&loop);
    WNDCLASSW page {};
    page.lpfnWndProc = DefWindowProcW;
    page.hInstance = GetModuleHandleW(nullptr);
    page.lpszClassName = page_class;
    page.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RegisterClassW(&page);
}

nlohmann::json rect_json(RECT const& r)
{
    return { r.left, r.top, r.right - r.left, r.bottom - r.top };
}

// Which settings interfaces this runtime offers; a test names a lower level
// to see the view's fallbacks for an older runtime.
std::vector<IID const*> settings_levels()
{
    std::vector<IID const*> all { &IID_ICoreWebView2Settings, &IID_ICoreWebView2Settings2,
        &IID_ICoreWebView2Settings3, &IID_ICoreWebView2Settings4, &IID_ICoreWebView2Settings5,
        &IID_ICoreWebView2Settings6, &IID_ICoreWebView2Settings7, &IID_ICoreWebView2Settings8,
        &IID_ICoreWebView2Settings9 };
    if (char const* level = std::getenv("TALLYGROVE_SIMULATION_SETTINGS_LEVEL")) {
        auto count = static_cast<std::size_t>(std::atoi(level));
        if (count >= 1 && count < all.size())
            all.resize(count);
    }
    return all;
}

}

void post_later(std::function<void()> task)
{
    {
        std::lock_guard guard(tasks_lock);
        tasks.push_back(std::move(task));
    }
    PostMessageW(loop_window, run_tasks, 0, 0);
}

void start_on_this_thread()
{
    if (loop_window != nullptr)
        return;
    register_classes();
    loop_window = CreateWindowExW(0, loop_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
        GetModuleHandleW(nullptr), nullptr);
    SetTimer(loop_window, control_timer, 50, nullptr);
}

WebView* current_webview()
{
    return the_webview;
}

Environment::Environment()
    : SimulatedObject("environment", { &IID_ICoreWebView2Environment })
{
}

HRESULT Environment::CreateCoreWebView2Controller(HWND parent,
    ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler)
{
    record({ { "call", "CreateCoreWebView2Controller" }, { "parent_is_window", IsWindow(parent) != FALSE } });
    if (handler == nullptr)
        return E_POINTER;
    ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> held(handler);
    ComPtr<Environment> self(this);
    post_later([held, self, parent] {
        auto controller = make<Controller>(parent, self);
        held->Invoke(S_OK, controller.Get());
    });
    return S_OK;
}

HRESULT Environment::CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
    ICoreWebView2WebResourceResponse** response)
{
    if (response == nullptr)
        return E_POINTER;
    auto made = make<Response>(content, status, utf8(reason), utf8(headers));
    *response = made.Detach();
    return S_OK;
}

HRESULT Environment::get_BrowserVersionString(LPWSTR* version)
{
    return give(L"144.0.3719.77", version);
}

Settings::Settings()
    : SimulatedObject("settings", settings_levels())
{
    // A real runtime's defaults: everything on but the status bar's absence.
    for (auto const* name : { "IsScriptEnabled", "IsWebMessageEnabled", "AreDefaultScriptDialogsEnabled",
             "IsStatusBarEnabled", "AreDevToolsEnabled", "AreDefaultContextMenusEnabled", "AreHostObjectsAllowed",
             "IsZoomControlEnabled", "IsBuiltInErrorPageEnabled", "AreBrowserAcceleratorKeysEnabled",
             "IsPasswordAutosaveEnabled", "IsGeneralAutofillEnabled", "IsPinchZoomEnabled",
             "IsSwipeNavigationEnabled", "IsReputationCheckingRequired" })
        m_flags[name] = true;
    m_flags["IsPasswordAutosaveEnabled"] = false;
    m_flags["IsNonClientRegionSupportEnabled"] = false;
}

HRESULT Settings::get_flag(char const* name, BOOL* value)
{
    if (value == nullptr)
        return E_POINTER;
    *value = m_flags[name] ? TRUE : FALSE;
    return S_OK;
}

HRESULT Settings::put_flag(char const* name, BOOL value)
{
    m_flags[name] = value != FALSE;
    record({ { "call", std::string("put_") + name }, { "value", value != FALSE } });
    return S_OK;
}

HRESULT Settings::get_UserAgent(LPWSTR* value)
{
    return give(m_user_agent, value);
}

HRESULT Settings::put_UserAgent(LPCWSTR value)
{
    m_user_agent = value != nullptr ? value : L"";
    record({ { "call", "put_UserAgent" }, { "value", utf8(value) } });
    return S_OK;
}

Controller::Controller(HWND parent, ComPtr<Environment> environment)
    : SimulatedObject("controller", { &IID_ICoreWebView2Controller, &IID_ICoreWebView2Controller2 })
    , m_webview(make<WebView>(std::move(environment)))
{
    m_page = CreateWindowExW(0, page_class, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent, nullptr,
        GetModuleHandleW(nullptr), nullptr);
}

Controller::~Controller()
{
    if (m_page != nullptr && IsWindow(m_page))
        DestroyWindow(m_page);
}

HRESULT Controller::get_IsVisible(BOOL* visible)
{
    if (visible == nullptr)
        return E_POINTER;
    *visible = m_visible ? TRUE : FALSE;
    return S_OK;
}

HRESULT Controller::put_IsVisible(BOOL visible)
{
    m_visible = visible != FALSE;
    record({ { "call", "put_IsVisible" }, { "value", m_visible } });
    ShowWindow(m_page, m_visible ? SW_SHOWNA : SW_HIDE);
    return S_OK;
}

HRESULT Controller::get_Bounds(RECT* bounds)
{
    if (bounds == nullptr)
        return E_POINTER;
    *bounds = m_bounds;
    return S_OK;
}

HRESULT Controller::put_Bounds(RECT bounds)
{
    m_bounds = bounds;
    record({ { "call", "put_Bounds" }, { "value", rect_json(bounds) } });
    MoveWindow(m_page, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, TRUE);
    return S_OK;
}

HRESULT Controller::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason)
{
    record({ { "call", "MoveFocus" }, { "reason", static_cast<int>(reason) } });
    SetFocus(m_page);
    return S_OK;
}

HRESULT Controller::NotifyParentWindowPositionChanged()
{
    record({ { "call", "NotifyParentWindowPositionChanged" } });
    return S_OK;
}

HRESULT Controller::Close()
{
    record({ { "call", "Close" } });
    if (m_webview) {
        m_webview->close();
        m_webview.Reset();
    }
    if (m_page != nullptr && IsWindow(m_page))
        DestroyWindow(m_page);
    m_page = nullptr;
    return S_OK;
}

HRESULT Controller::get_CoreWebView2(ICoreWebView2** webview)
{
    if (webview == nullptr)
        return E_POINTER;
    *webview = nullptr;
    if (!m_webview)
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    m_webview->AddRef();
    *webview = m_webview.Get();
    return S_OK;
}

HRESULT Controller::put_DefaultBackgroundColor(COREWEBVIEW2_COLOR colour)
{
    record({ { "call", "put_DefaultBackgroundColor" }, { "value", { colour.A, colour.R, colour.G, colour.B } } });
    return S_OK;
}

WebView::WebView(ComPtr<Environment> made_by)
    : SimulatedObject("webview",
        { &IID_ICoreWebView2, &IID_ICoreWebView2_2, &IID_ICoreWebView2_3, &IID_ICoreWebView2_4,
            &IID_ICoreWebView2_5, &IID_ICoreWebView2_6, &IID_ICoreWebView2_7, &IID_ICoreWebView2_8,
            &IID_ICoreWebView2_9, &IID_ICoreWebView2_10, &IID_ICoreWebView2_11, &IID_ICoreWebView2_12,
            &IID_ICoreWebView2_13, &IID_ICoreWebView2_14, &IID_ICoreWebView2_15, &IID_ICoreWebView2_16,
            &IID_ICoreWebView2_17, &IID_ICoreWebView2_18, &IID_ICoreWebView2_19, &IID_ICoreWebView2_20,
            &IID_ICoreWebView2_21, &IID_ICoreWebView2_22 })
    , environment(std::move(made_by))
{
    m_settings = adopt(new Settings());
    the_webview = this;
}

HRESULT WebView::get_Settings(ICoreWebView2Settings** settings)
{
    if (settings == nullptr)
        return E_POINTER;
    m_settings->AddRef();
    *settings = m_settings.Get();
    return S_OK;
}

HRESULT WebView::get_Source(LPWSTR* uri)
{
    return give(m_source, uri);
}

HRESULT WebView::Navigate(LPCWSTR uri)
{
    if (uri == nullptr)
        return E_INVALIDARG;
    record({ { "call", "Navigate" }, { "uri", utf8(uri) } });
    // The navigation runs later, as the engine's does; the host's own
    // navigations count as the user's.
    ComPtr<WebView> self(this);
    post_later([self, request = NavigationRequest { uri, true, false, COREWEBVIEW2_NAVIGATION_KIND_NEW_DOCUMENT }] {
        if (current_webview() == self.Get())
            navigate_main_frame(*self.Get(), request);
    });
    return S_OK;
}

HRESULT WebView::NavigateToString(LPCWSTR html)
{
    if (html == nullptr)
        return E_INVALIDARG;
    record({ { "call", "NavigateToString" }, { "html", utf8(html) } });
    // A new document whose origin is about:blank, reached the way Navigate's are.
    ComPtr<WebView> self(this);
    post_later([self] {
        if (current_webview() == self.Get())
            navigate_main_frame(*self.Get(),
                NavigationRequest { L"about:blank", true, false, COREWEBVIEW2_NAVIGATION_KIND_NEW_DOCUMENT });
    });
    return S_OK;
}

HRESULT WebView::ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler)
{
    if (script == nullptr)
        return E_INVALIDARG;
    record({ { "call", "ExecuteScript" }, { "script", utf8(script) } });
    if (handler == nullptr)
        return S_OK;
    ComPtr<ICoreWebView2ExecuteScriptCompletedHandler> held(handler);
    post_later([held] { held->Invoke(S_OK, L"null"); });
    return S_OK;
}

HRESULT WebView::Reload()
{
    record({ { "call", "Reload" } });
    return S_OK;
}

HRESULT WebView::AddScriptToExecuteOnDocumentCreated(LPCWSTR script,
    ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler)
{
    record({ { "call", "AddScriptToExecuteOnDocumentCreated" }, { "script", utf8(script) } });
    if (handler == nullptr)
        return S_OK;
    ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> held(handler);
    post_later([held] { held->Invoke(S_OK, L"script-1"); });
    return S_OK;
}

HRESULT WebView::PostWebMessageAsJson(LPCWSTR json)
{
    record({ { "call", "PostWebMessageAsJson" }, { "frame", 0 }, { "json", utf8(json) } });
    return S_OK;
}

HRESULT WebView::PostWebMessageAsString(LPCWSTR text)
{
    record({ { "call", "PostWebMessageAsString" }, { "frame", 0 }, { "text", utf8(text) } });
    return S_OK;
}

HRESULT WebView::AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context)
{
    record({ { "call", "AddWebResourceRequestedFilter" }, { "uri", utf8(uri) },
        { "context", static_cast<int>(context) } });
    return S_OK;
}

HRESULT WebView::AddWebResourceRequestedFilterWithRequestSourceKinds(LPCWSTR uri,
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT context, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds)
{
    record({ { "call", "AddWebResourceRequestedFilterWithRequestSourceKinds" }, { "uri", utf8(uri) },
        { "context", static_cast<int>(context) }, { "kinds", static_cast<unsigned>(kinds) } });
    return S_OK;
}

void WebView::close()
{
    message_received.clear();
    resource_requested.clear();
    process_failed.clear();
    frame_created.clear();
    navigation_starting.clear();
    source_changed.clear();
    new_window_requested.clear();
    navigation_completed.clear();
    certificate_error_detected.clear();
    download_starting.clear();
    permission_requested.clear();
    close_frames();
    abandon_downloads();
    if (the_webview == this)
        the_webview = nullptr;
}

}

namespace {

// What the options say, as the tests compare it.
nlohmann::json options_record(IUnknown* options)
{
    using namespace simulation;
    nlohmann::json entry = nlohmann::json::object();
    ComPtr<ICoreWebView2EnvironmentOptions> first;
    if (options == nullptr || FAILED(options->QueryInterface(IID_ICoreWebView2EnvironmentOptions,
                                  reinterpret_cast<void**>(first.GetAddressOf()))))
        return entry;
    LPWSTR text = nullptr;
    if (SUCCEEDED(first->get_AdditionalBrowserArguments(&text)))
        entry["arguments"] = utf8(text);
    CoTaskMemFree(std::exchange(text, nullptr));
    if (SUCCEEDED(first->get_Language(&text)))
        entry["language"] = utf8(text);
    CoTaskMemFree(std::exchange(text, nullptr));
    ComPtr<ICoreWebView2EnvironmentOptions4> fourth;
    if (FAILED(options->QueryInterface(IID_ICoreWebView2EnvironmentOptions4,
            reinterpret_cast<void**>(fourth.GetAddressOf()))))
        return entry;
    UINT32 count = 0;
    ICoreWebView2CustomSchemeRegistration** schemes = nullptr;
    entry["schemes"] = nlohmann::json::array();
    if (FAILED(fourth->GetCustomSchemeRegistrations(&count, &schemes)))
        return entry;
    for (UINT32 index = 0; index < count; ++index) {
        auto scheme = adopt(schemes[index]);
        nlohmann::json described;
        if (SUCCEEDED(scheme->get_SchemeName(&text)))
            described["name"] = utf8(text);
        CoTaskMemFree(std::exchange(text, nullptr));
        BOOL flag = FALSE;
        scheme->get_TreatAsSecure(&flag);
        described["secure"] = flag != FALSE;
        scheme->get_HasAuthorityComponent(&flag);
        described["authority"] = flag != FALSE;
        UINT32 origin_count = 0;
        LPWSTR* origins = nullptr;
        described["origins"] = nlohmann::json::array();
        if (SUCCEEDED(scheme->GetAllowedOrigins(&origin_count, &origins))) {
            for (UINT32 at = 0; at < origin_count; ++at) {
                described["origins"].push_back(utf8(origins[at]));
                CoTaskMemFree(origins[at]);
            }
            CoTaskMemFree(origins);
        }
        entry["schemes"].push_back(described);
    }
    CoTaskMemFree(schemes);
    return entry;
}

}

namespace simulation {
namespace {

// The runtime's objects are single-threaded and stand on COM components that
// need a single-threaded apartment: a caller whose thread joined none is
// told CO_E_NOTINITIALIZED, one in the multithreaded apartment
// RPC_E_CHANGED_MODE, as Microsoft documents for the environment's creation.
std::pair<char const*, HRESULT> apartment_of_this_thread()
{
    APTTYPE type {};
    APTTYPEQUALIFIER qualifier {};
    if (FAILED(CoGetApartmentType(&type, &qualifier)))
        return { "none", CO_E_NOTINITIALIZED };
    if (type == APTTYPE_STA || type == APTTYPE_MAINSTA)
        return { "single-threaded", S_OK };
    if (type == APTTYPE_MTA && qualifier == APTTYPEQUALIFIER_IMPLICIT_MTA)
        return { "none", CO_E_NOTINITIALIZED };
    return { "multithreaded", RPC_E_CHANGED_MODE };
}

}
}

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(bool,
    int runtime_kind, PCWSTR user_data_folder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler)
{
    using namespace simulation;
    // The loader lets go of its module handle once the call returns; the
    // objects made here live on, so the module stays for the process's life.
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
        reinterpret_cast<LPCWSTR>(&CreateWebViewEnvironmentWithOptionsInternal), &self);
    start_on_this_thread();
    auto apartment = apartment_of_this_thread();
    record({ { "call", "CreateWebViewEnvironmentWithOptionsInternal" }, { "runtime_kind", runtime_kind },
        { "user_data_folder", utf8(user_data_folder) }, { "options", options_record(options) },
        { "thread", GetCurrentThreadId() }, { "apartment", apartment.first } });
    if (FAILED(apartment.second))
        return apartment.second;
    if (handler == nullptr)
        return E_POINTER;
    ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> held(handler);
    post_later([held] {
        auto environment = make<Environment>();
        held->Invoke(S_OK, environment.Get());
    });
    return S_OK;
}

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE DllCanUnloadNow()
{
    return S_FALSE;
}
