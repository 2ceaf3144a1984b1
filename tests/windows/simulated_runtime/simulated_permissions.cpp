#include "simulated_permissions.h"

#include "simulated_deferral.h"

namespace simulation {
namespace {

char const* state_name(COREWEBVIEW2_PERMISSION_STATE state)
{
    switch (state) {
    case COREWEBVIEW2_PERMISSION_STATE_ALLOW:
        return "allow";
    case COREWEBVIEW2_PERMISSION_STATE_DENY:
        return "deny";
    default:
        return "default";
    }
}

class PermissionArgs final : public SimulatedObject<Unimplemented_ICoreWebView2PermissionRequestedEventArgs3> {
public:
    explicit PermissionArgs(nlohmann::json const& command)
        : SimulatedObject("permission arguments",
            { &IID_ICoreWebView2PermissionRequestedEventArgs, &IID_ICoreWebView2PermissionRequestedEventArgs2,
                &IID_ICoreWebView2PermissionRequestedEventArgs3 })
        , m_id(command.value("id", 0))
        , m_uri(command.value("uri", ""))
        , m_kind(static_cast<COREWEBVIEW2_PERMISSION_KIND>(command.value("kind", 0)))
        , m_user(command.value("user", false))
    {
    }
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return give(wide(m_uri), uri); }
    HRESULT STDMETHODCALLTYPE get_PermissionKind(COREWEBVIEW2_PERMISSION_KIND* kind) override
    {
        if (kind == nullptr)
            return E_POINTER;
        *kind = m_kind;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user) override { return answer(m_user, user); }
    HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_PERMISSION_STATE* state) override
    {
        if (state == nullptr)
            return E_POINTER;
        *state = m_state;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE state) override
    {
        if (m_finished)
            return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
        m_state = state;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override;
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override { return answer(m_handled, handled); }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override
    {
        m_handled = handled != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_SavesInProfile(BOOL* saves) override { return answer(m_saves_in_profile, saves); }
    HRESULT STDMETHODCALLTYPE put_SavesInProfile(BOOL saves) override
    {
        m_saves_in_profile = saves != FALSE;
        return S_OK;
    }

    bool deferred() const { return m_deferred; }
    // What the page meets: the state the host set, or, left at DEFAULT, the
    // engine's own prompt; and whether the engine keeps the answer.
    void finish()
    {
        m_finished = true;
        record({ { "call", "permission" }, { "id", m_id }, { "uri", m_uri }, { "kind", static_cast<int>(m_kind) },
            { "state", state_name(m_state) }, { "engine_prompt", m_state == COREWEBVIEW2_PERMISSION_STATE_DEFAULT },
            { "saves_in_profile", m_saves_in_profile }, { "handled", m_handled }, { "deferred", m_deferred } });
    }

private:
    int m_id;
    std::string m_uri;
    COREWEBVIEW2_PERMISSION_KIND m_kind;
    bool m_user;
    COREWEBVIEW2_PERMISSION_STATE m_state { COREWEBVIEW2_PERMISSION_STATE_DEFAULT };
    bool m_handled { false };
    // The engine keeps an answer in its profile unless told otherwise.
    bool m_saves_in_profile { true };
    bool m_deferred { false };
    bool m_finished { false };
};

HRESULT PermissionArgs::GetDeferral(ICoreWebView2Deferral** deferral)
{
    if (deferral != nullptr && (m_deferred || m_finished))
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    return hand_out_deferral(this, m_deferred, deferral);
}

}

void request_permission(WebView& webview, nlohmann::json const& command)
{
    auto arguments = make<PermissionArgs>(command);
    webview.permission_requested.raise(static_cast<ICoreWebView2*>(&webview),
        static_cast<ICoreWebView2PermissionRequestedEventArgs*>(arguments.Get()));
    if (!arguments->deferred())
        arguments->finish();
}

}
