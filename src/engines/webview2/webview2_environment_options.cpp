#include "engines/webview2/webview2_environment_options.h"

#include "engines/webview2/webview2_com.h"

#include <cstring>

namespace tallygrove::shell {
namespace {

// The engine frees what a getter hands out with CoTaskMemFree.
HRESULT copy_out(std::wstring const& text, LPWSTR* out)
{
    if (out == nullptr)
        return E_POINTER;
    auto bytes = (text.size() + 1) * sizeof(wchar_t);
    *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (*out == nullptr)
        return E_OUTOFMEMORY;
    std::memcpy(*out, text.c_str(), bytes);
    return S_OK;
}

// What the SDK's headers name as the version they were written for; the
// loader refuses a runtime older than this.
constexpr wchar_t target_compatible_version[] = L"144.0.3719.77";

class SchemeRegistration final
    : public ComObject<ICoreWebView2CustomSchemeRegistration, IID_ICoreWebView2CustomSchemeRegistration> {
public:
    explicit SchemeRegistration(std::wstring name)
        : m_name(std::move(name))
    {
    }
    HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* name) override { return copy_out(m_name, name); }
    HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* value) override { return get(m_secure, value); }
    HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL value) override { return put(m_secure, value); }
    HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL* value) override { return get(m_authority, value); }
    HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL value) override { return put(m_authority, value); }
    HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* count, LPWSTR** origins) override
    {
        if (count == nullptr || origins == nullptr)
            return E_POINTER;
        *count = 0;
        *origins = nullptr;
        if (m_origins.empty())
            return S_OK;
        *origins = static_cast<LPWSTR*>(CoTaskMemAlloc(m_origins.size() * sizeof(LPWSTR)));
        if (*origins == nullptr)
            return E_OUTOFMEMORY;
        for (std::size_t index = 0; index < m_origins.size(); ++index) {
            if (HRESULT copied = copy_out(m_origins[index], &(*origins)[index]); FAILED(copied)) {
                for (std::size_t made = 0; made < index; ++made)
                    CoTaskMemFree((*origins)[made]);
                CoTaskMemFree(*origins);
                *origins = nullptr;
                return copied;
            }
        }
        *count = static_cast<UINT32>(m_origins.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32 count, LPCWSTR* origins) override
    {
        if (count > 0 && origins == nullptr)
            return E_POINTER;
        m_origins.assign(origins, origins + count);
        return S_OK;
    }

private:
    ~SchemeRegistration() override = default;
    static HRESULT get(bool flag, BOOL* out)
    {
        if (out == nullptr)
            return E_POINTER;
        *out = flag ? TRUE : FALSE;
        return S_OK;
    }
    static HRESULT put(bool& flag, BOOL value)
    {
        flag = value != FALSE;
        return S_OK;
    }
    std::wstring m_name;
    bool m_secure { false };
    bool m_authority { false };
    std::vector<std::wstring> m_origins;
};

class EnvironmentOptions final
    : public ComObject<ICoreWebView2EnvironmentOptions, IID_ICoreWebView2EnvironmentOptions>,
      public ICoreWebView2EnvironmentOptions4 {
public:
    explicit EnvironmentOptions(EnvironmentChoices const& choices)
        : m_arguments(choices.browser_arguments)
        , m_language(choices.language)
    {
        for (auto const& scheme : choices.custom_schemes) {
            auto registration = adopt<ICoreWebView2CustomSchemeRegistration>(new SchemeRegistration(scheme));
            registration->put_TreatAsSecure(TRUE);
            registration->put_HasAuthorityComponent(TRUE);
            // Every origin may reach it, so that a page of another site gets
            // the bridge's refusal, not a network error.
            LPCWSTR everyone[] = { L"*" };
            registration->SetAllowedOrigins(1, everyone);
            m_schemes.push_back(std::move(registration));
        }
    }
    // One count for both interfaces.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID asked, void** out) override
    {
        return ComObject::QueryInterface(asked, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ComObject::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return ComObject::Release(); }

    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override
    {
        return copy_out(m_arguments, value);
    }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override
    {
        return put_text(m_arguments, value);
    }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return copy_out(m_language, value); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return put_text(m_language, value); }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override
    {
        return copy_out(m_target_version, value);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override
    {
        return put_text(m_target_version, value);
    }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* value) override
    {
        if (value == nullptr)
            return E_POINTER;
        *value = m_single_sign_on;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL value) override
    {
        m_single_sign_on = value;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(UINT32* count,
        ICoreWebView2CustomSchemeRegistration*** schemes) override
    {
        if (count == nullptr || schemes == nullptr)
            return E_POINTER;
        *count = 0;
        *schemes = nullptr;
        if (m_schemes.empty())
            return S_OK;
        auto* list = static_cast<ICoreWebView2CustomSchemeRegistration**>(
            CoTaskMemAlloc(m_schemes.size() * sizeof(ICoreWebView2CustomSchemeRegistration*)));
        if (list == nullptr)
            return E_OUTOFMEMORY;
        // The caller owns one reference to each, and the array.
        for (std::size_t index = 0; index < m_schemes.size(); ++index) {
            list[index] = m_schemes[index].Get();
            list[index]->AddRef();
        }
        *schemes = list;
        *count = static_cast<UINT32>(m_schemes.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(UINT32 count,
        ICoreWebView2CustomSchemeRegistration** schemes) override
    {
        if (count > 0 && schemes == nullptr)
            return E_POINTER;
        m_schemes.assign(schemes, schemes + count);
        return S_OK;
    }

private:
    ~EnvironmentOptions() override = default;
    bool answers(REFIID asked) const override { return IsEqualIID(asked, IID_ICoreWebView2EnvironmentOptions4); }
    void* interface_for(REFIID asked) override
    {
        if (IsEqualIID(asked, IID_ICoreWebView2EnvironmentOptions4))
            return static_cast<ICoreWebView2EnvironmentOptions4*>(this);
        return static_cast<ICoreWebView2EnvironmentOptions*>(this);
    }
    static HRESULT put_text(std::wstring& field, LPCWSTR value)
    {
        field = value != nullptr ? value : L"";
        return S_OK;
    }
    std::wstring m_arguments;
    std::wstring m_language;
    std::wstring m_target_version { target_compatible_version };
    BOOL m_single_sign_on { FALSE };
    std::vector<ComPtr<ICoreWebView2CustomSchemeRegistration>> m_schemes;
};

}

ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(EnvironmentChoices choices)
{
    return adopt<ICoreWebView2EnvironmentOptions>(new EnvironmentOptions(choices));
}

}
