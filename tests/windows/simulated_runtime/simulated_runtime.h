#pragma once

// A test-only stand-in for Microsoft's WebView2 Runtime, loaded by
// Microsoft's own loader from EBWebView\x64\EmbeddedBrowserWebView.dll. It
// implements the interfaces our view uses as Microsoft documents them:
// completions come later, from the creating thread's message loop, never
// inside the call; events have tokens; interfaces it lacks answer
// E_NOINTERFACE. A plain child window stands for the page. Every call goes
// into the log; the test plays the page through the control file.

#include <WebView2.h>

#include "unimplemented_bases.h"
#include "simulated_events.h"
#include "simulated_object.h"

#include <functional>
#include <map>
#include <string>

namespace simulation {

// Runs `task` later on the thread that created the environment.
void post_later(std::function<void()> task);
// Starts the loop window and the control file's watch on this thread.
void start_on_this_thread();

class WebView;

class Environment final : public SimulatedObject<Unimplemented_ICoreWebView2Environment> {
public:
    Environment();
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND parent,
        ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
        LPCWSTR headers, ICoreWebView2WebResourceResponse** response) override;
    HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override;
};

class Settings final : public SimulatedObject<Unimplemented_ICoreWebView2Settings9> {
public:
    Settings();
#define SIMULATED_FLAG(Name)                                                                                           \
    HRESULT STDMETHODCALLTYPE get_##Name(BOOL* value) override { return get_flag(#Name, value); }                      \
    HRESULT STDMETHODCALLTYPE put_##Name(BOOL value) override { return put_flag(#Name, value); }
    SIMULATED_FLAG(IsScriptEnabled)
    SIMULATED_FLAG(IsWebMessageEnabled)
    SIMULATED_FLAG(AreDefaultScriptDialogsEnabled)
    SIMULATED_FLAG(IsStatusBarEnabled)
    SIMULATED_FLAG(AreDevToolsEnabled)
    SIMULATED_FLAG(AreDefaultContextMenusEnabled)
    SIMULATED_FLAG(AreHostObjectsAllowed)
    SIMULATED_FLAG(IsZoomControlEnabled)
    SIMULATED_FLAG(IsBuiltInErrorPageEnabled)
    SIMULATED_FLAG(AreBrowserAcceleratorKeysEnabled)
    SIMULATED_FLAG(IsPasswordAutosaveEnabled)
    SIMULATED_FLAG(IsGeneralAutofillEnabled)
    SIMULATED_FLAG(IsPinchZoomEnabled)
    SIMULATED_FLAG(IsSwipeNavigationEnabled)
    SIMULATED_FLAG(IsReputationCheckingRequired)
    SIMULATED_FLAG(IsNonClientRegionSupportEnabled)
#undef SIMULATED_FLAG
    HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) override;

private:
    HRESULT get_flag(char const* name, BOOL* value);
    HRESULT put_flag(char const* name, BOOL value);
    std::map<std::string, bool> m_flags;
    std::wstring m_user_agent { L"Mozilla/5.0 (Windows NT 10.0; Win64; x64) Simulated WebView2" };
};

class Controller final : public SimulatedObject<Unimplemented_ICoreWebView2Controller2> {
public:
    Controller(HWND parent, ComPtr<Environment> environment);
    ~Controller() override;
    HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override;
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override;
    HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override;
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override;
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webview) override;
    HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR colour) override;

private:
    HWND m_page { nullptr };
    RECT m_bounds {};
    bool m_visible { true };
    ComPtr<WebView> m_webview;
};

}

namespace simulation {

class WebView final : public SimulatedObject<Unimplemented_ICoreWebView2_22> {
public:
    explicit WebView(ComPtr<Environment> environment);
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
    HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override;
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script,
        ICoreWebView2ExecuteScriptCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE Reload() override;
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR script,
        ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override;
    HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override;
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
        COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(LPCWSTR uri,
        COREWEBVIEW2_WEB_RESOURCE_CONTEXT context, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) override;
    SIMULATED_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler, message_received)
    SIMULATED_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler, resource_requested)
    SIMULATED_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler, process_failed)
    SIMULATED_EVENT(FrameCreated, ICoreWebView2FrameCreatedEventHandler, frame_created)
    SIMULATED_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler, navigation_starting)
    SIMULATED_EVENT(SourceChanged, ICoreWebView2SourceChangedEventHandler, source_changed)
    SIMULATED_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler, new_window_requested)
    SIMULATED_EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler, navigation_completed)
    SIMULATED_EVENT(ServerCertificateErrorDetected, ICoreWebView2ServerCertificateErrorDetectedEventHandler,
        certificate_error_detected)
    SIMULATED_EVENT(DownloadStarting, ICoreWebView2DownloadStartingEventHandler, download_starting)
    SIMULATED_EVENT(PermissionRequested, ICoreWebView2PermissionRequestedEventHandler, permission_requested)

    void close();
    // The main frame's document is now the one at `uri`.
    void set_source(std::wstring uri) { m_source = std::move(uri); }

    SimulatedEvent<ICoreWebView2WebMessageReceivedEventHandler> message_received { "WebMessageReceived" };
    SimulatedEvent<ICoreWebView2WebResourceRequestedEventHandler> resource_requested { "WebResourceRequested" };
    SimulatedEvent<ICoreWebView2ProcessFailedEventHandler> process_failed { "ProcessFailed" };
    SimulatedEvent<ICoreWebView2FrameCreatedEventHandler> frame_created { "FrameCreated" };
    SimulatedEvent<ICoreWebView2NavigationStartingEventHandler> navigation_starting { "NavigationStarting" };
    SimulatedEvent<ICoreWebView2SourceChangedEventHandler> source_changed { "SourceChanged" };
    SimulatedEvent<ICoreWebView2NewWindowRequestedEventHandler> new_window_requested { "NewWindowRequested" };
    SimulatedEvent<ICoreWebView2NavigationCompletedEventHandler> navigation_completed { "NavigationCompleted" };
    SimulatedEvent<ICoreWebView2ServerCertificateErrorDetectedEventHandler> certificate_error_detected {
        "ServerCertificateErrorDetected"
    };
    SimulatedEvent<ICoreWebView2DownloadStartingEventHandler> download_starting { "DownloadStarting" };
    SimulatedEvent<ICoreWebView2PermissionRequestedEventHandler> permission_requested { "PermissionRequested" };
    ComPtr<Environment> environment;

private:
    ComPtr<Settings> m_settings;
    std::wstring m_source { L"about:blank" };
};

// The web view that the control file's commands act on: the last one made.
WebView* current_webview();

}
