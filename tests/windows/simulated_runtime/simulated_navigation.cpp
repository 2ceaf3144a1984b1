#include "simulated_navigation.h"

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
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override
    {
        if (id == nullptr)
            return E_POINTER;
        *id = m_id;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NavigationKind(COREWEBVIEW2_NAVIGATION_KIND* kind) override
    {
        if (kind == nullptr)
            return E_POINTER;
        *kind = m_request.kind;
        return S_OK;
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

UINT64 last_navigation_id = 0;

}

void navigate_main_frame(WebView& webview, NavigationRequest const& request)
{
    ComPtr<WebView> held(&webview);
    auto arguments = make<NavigationStartingArgs>(request, ++last_navigation_id);
    webview.navigation_starting.raise(static_cast<ICoreWebView2*>(&webview),
        static_cast<ICoreWebView2NavigationStartingEventArgs*>(arguments.Get()));
    // What happened to the navigation: cancelled, the page on screen stays.
    record({ { "call", "navigation" }, { "uri", utf8(request.uri.c_str()) }, { "user", request.user_initiated },
        { "redirect", request.redirected }, { "cancelled", arguments->cancelled() } });
    if (arguments->cancelled())
        return;
    webview.set_source(request.uri);
    webview.source_changed.raise(static_cast<ICoreWebView2*>(&webview), make<SourceChangedArgs>().Get());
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
