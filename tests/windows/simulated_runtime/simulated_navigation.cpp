#include "simulated_navigation.h"

#include "simulated_deferral.h"
#include "simulated_network.h"

#include <thread>

namespace simulation {
namespace {

class NavigationStartingArgs final : public SimulatedObject<Unimplemented_ICoreWebView2NavigationStartingEventArgs3> {
public:
    NavigationStartingArgs(NavigationRequest request, UINT64 id)
        : SimulatedObject("navigation starting arguments",
            { &IID_ICoreWebView2NavigationStartingEventArgs, &IID_ICoreWebView2NavigationStartingEventArgs2,
                &IID_ICoreWebView2NavigationStartingEventArgs3 })
        , m_request(std::move(request))
        , m_id(id)
    {
    }
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return give(m_request.uri, uri); }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user) override
    {
        return answer(m_request.user_initiated, user);
    }
    HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* redirected) override
    {
        return answer(m_request.redirected, redirected);
    }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override { return answer(m_cancel, cancel); }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override
    {
        m_cancel = cancel != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override { return answer_value(m_id, id); }
    HRESULT STDMETHODCALLTYPE get_NavigationKind(COREWEBVIEW2_NAVIGATION_KIND* kind) override
    {
        return answer_value(m_request.kind, kind);
    }

    bool cancelled() const { return m_cancel; }

private:
    NavigationRequest m_request;
    UINT64 m_id;
    bool m_cancel { false };
};

class SourceChangedArgs final : public SimulatedObject<Unimplemented_ICoreWebView2SourceChangedEventArgs> {
public:
    SourceChangedArgs()
        : SimulatedObject("source changed arguments", { &IID_ICoreWebView2SourceChangedEventArgs })
    {
    }
    HRESULT STDMETHODCALLTYPE get_IsNewDocument(BOOL* fresh) override { return answer(true, fresh); }
};

class NewWindowArgs final : public SimulatedObject<Unimplemented_ICoreWebView2NewWindowRequestedEventArgs> {
public:
    NewWindowArgs(std::wstring uri, bool user_initiated)
        : SimulatedObject("new window arguments", { &IID_ICoreWebView2NewWindowRequestedEventArgs })
        , m_uri(std::move(uri))
        , m_user_initiated(user_initiated)
    {
    }
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return give(m_uri, uri); }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user) override { return answer(m_user_initiated, user); }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override { return answer(m_handled, handled); }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override
    {
        m_handled = handled != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** window) override
    {
        if (window == nullptr)
            return E_POINTER;
        *window = ComPtr<ICoreWebView2>(m_new_window).Detach();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* window) override
    {
        m_new_window = window;
        return S_OK;
    }

    bool handled() const { return m_handled; }
    bool given_a_view() const { return m_new_window != nullptr; }

private:
    std::wstring m_uri;
    bool m_user_initiated;
    bool m_handled { false };
    ComPtr<ICoreWebView2> m_new_window;
};

class NavigationCompletedArgs final
    : public SimulatedObject<Unimplemented_ICoreWebView2NavigationCompletedEventArgs2> {
public:
    NavigationCompletedArgs(UINT64 id, bool success, COREWEBVIEW2_WEB_ERROR_STATUS status, int http_status)
        : SimulatedObject("navigation completed arguments",
            { &IID_ICoreWebView2NavigationCompletedEventArgs, &IID_ICoreWebView2NavigationCompletedEventArgs2 })
        , m_id(id)
        , m_success(success)
        , m_status(status)
        , m_http_status(http_status)
    {
    }
    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override { return answer(m_success, success); }
    HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override
    {
        return answer_value(m_status, status);
    }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override { return answer_value(m_id, id); }
    HRESULT STDMETHODCALLTYPE get_HttpStatusCode(int* status) override { return answer_value(m_http_status, status); }

private:
    UINT64 m_id;
    bool m_success;
    COREWEBVIEW2_WEB_ERROR_STATUS m_status;
    int m_http_status;
};

char const* action_name(COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION action)
{
    switch (action) {
    case COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_ALWAYS_ALLOW:
        return "always-allow";
    case COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_CANCEL:
        return "cancel";
    default:
        return "default";
    }
}

class CertificateErrorArgs final
    : public SimulatedObject<Unimplemented_ICoreWebView2ServerCertificateErrorDetectedEventArgs> {
public:
    CertificateErrorArgs(std::wstring uri, COREWEBVIEW2_WEB_ERROR_STATUS status)
        : SimulatedObject("certificate error arguments", { &IID_ICoreWebView2ServerCertificateErrorDetectedEventArgs })
        , m_uri(std::move(uri))
        , m_status(status)
    {
    }
    HRESULT STDMETHODCALLTYPE get_ErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override
    {
        return answer_value(m_status, status);
    }
    HRESULT STDMETHODCALLTYPE get_RequestUri(LPWSTR* uri) override { return give(m_uri, uri); }
    HRESULT STDMETHODCALLTYPE get_Action(COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION* action) override
    {
        return answer_value(m_action, action);
    }
    HRESULT STDMETHODCALLTYPE put_Action(COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION action) override
    {
        m_action = action;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override
    {
        return hand_out_deferral(this, m_deferred, deferral);
    }

    bool deferred() const { return m_deferred; }
    // What the engine does with the host's answer: only "always allow" shows
    // the page behind the certificate; the default is the engine's own page.
    void finish()
    {
        record({ { "call", "certificate-error" }, { "uri", utf8(m_uri.c_str()) },
            { "status", static_cast<int>(m_status) }, { "action", action_name(m_action) } });
        if (m_action != COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_ALWAYS_ALLOW)
            return;
        record({ { "call", "content-shown" }, { "uri", utf8(m_uri.c_str()) } });
        if (auto* webview = current_webview()) {
            webview->set_source(m_uri);
            webview->source_changed.raise(static_cast<ICoreWebView2*>(webview), make<SourceChangedArgs>().Get());
        }
    }

private:
    std::wstring m_uri;
    COREWEBVIEW2_WEB_ERROR_STATUS m_status;
    COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION m_action { COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_DEFAULT };
    bool m_deferred { false };
};

UINT64 last_navigation_id = 0;

void complete(WebView& webview, UINT64 id, std::wstring const& uri, bool success,
    COREWEBVIEW2_WEB_ERROR_STATUS status, int http_status)
{
    record({ { "call", "navigation-completed" }, { "uri", utf8(uri.c_str()) }, { "success", success },
        { "status", static_cast<int>(status) }, { "http_status", http_status } });
    webview.navigation_completed.raise(static_cast<ICoreWebView2*>(&webview),
        static_cast<ICoreWebView2NavigationCompletedEventArgs*>(
            make<NavigationCompletedArgs>(id, success, status, http_status).Get()));
}

// The page at `uri` is the main frame's document now.
void show(WebView& webview, UINT64 id, std::wstring const& uri, int http_status)
{
    webview.set_source(uri);
    webview.source_changed.raise(static_cast<ICoreWebView2*>(&webview), make<SourceChangedArgs>().Get());
    // A server's own error page is shown, and the navigation counts as failed.
    bool success = http_status < 400;
    complete(webview, id, uri, success, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, http_status);
}

// As the engine documents it: the navigation is reported failed first, then
// the certificate's error is raised for the host to answer.
void refuse_certificate(WebView& webview, UINT64 id, std::wstring const& uri, COREWEBVIEW2_WEB_ERROR_STATUS status)
{
    ComPtr<WebView> held(&webview);
    complete(webview, id, uri, false, status, 0);
    auto arguments = make<CertificateErrorArgs>(uri, status);
    webview.certificate_error_detected.raise(static_cast<ICoreWebView2*>(&webview), arguments.Get());
    if (!arguments->deferred())
        arguments->finish();
}

void arrive(WebView& webview, UINT64 id, std::wstring const& uri, NetworkAnswer const& answer)
{
    switch (answer.end) {
    case NetworkAnswer::End::Shown:
        show(webview, id, uri, answer.http_status);
        return;
    case NetworkAnswer::End::Failed:
        complete(webview, id, uri, false, answer.status, 0);
        return;
    case NetworkAnswer::End::CertificateRefused:
        refuse_certificate(webview, id, uri, answer.status);
        return;
    }
}

}

void navigate_main_frame(WebView& webview, NavigationRequest const& request)
{
    ComPtr<WebView> held(&webview);
    UINT64 id = ++last_navigation_id;
    auto arguments = make<NavigationStartingArgs>(request, id);
    webview.navigation_starting.raise(static_cast<ICoreWebView2*>(&webview),
        static_cast<ICoreWebView2NavigationStartingEventArgs*>(arguments.Get()));
    // What happened to the navigation: cancelled, the page on screen stays.
    record({ { "call", "navigation" }, { "uri", utf8(request.uri.c_str()) }, { "user", request.user_initiated },
        { "redirect", request.redirected }, { "cancelled", arguments->cancelled() } });
    if (arguments->cancelled()) {
        complete(webview, id, request.uri, false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, 0);
        return;
    }
    if (!reaches_network(request.uri)) {
        show(webview, id, request.uri, 0);
        return;
    }
    // The network answers later, on a thread of its own; what it says comes
    // back to the loop, to whichever web view is there then.
    std::thread([id, uri = request.uri] {
        auto answer = fetch(uri);
        post_later([id, uri, answer] {
            if (auto* current = current_webview()) {
                ComPtr<WebView> alive(current);
                arrive(*current, id, uri, answer);
            }
        });
    }).detach();
}

void navigate_from_command(WebView& webview, nlohmann::json const& command)
{
    NavigationRequest request;
    request.uri = wide(command.value("uri", ""));
    request.user_initiated = command.value("user", false);
    request.redirected = command.value("redirect", false);
    request.kind = static_cast<COREWEBVIEW2_NAVIGATION_KIND>(command.value("kind", 2));
    navigate_main_frame(webview, request);
}

void request_new_window(WebView& webview, nlohmann::json const& command)
{
    auto arguments = make<NewWindowArgs>(wide(command.value("uri", "")), command.value("user", false));
    webview.new_window_requested.raise(static_cast<ICoreWebView2*>(&webview), arguments.Get());
    // Unhandled and without a view of the host's, the engine would open a
    // window of its own; the simulation only notes it.
    record({ { "call", "new-window" }, { "uri", command.value("uri", "") }, { "handled", arguments->handled() },
        { "given_a_view", arguments->given_a_view() },
        { "engine_window", !arguments->handled() && !arguments->given_a_view() } });
}

}
