#include "engines/webview2/webview2_navigation.h"

#include "platform/windows_text.h"
#include "navigation/navigation_rules.h"
#include "engines/webview2/webview2_com.h"
#include "shell/win32/win32_system_handler.h"

namespace tallygrove::shell {
namespace {

std::string taken_text(LPWSTR text)
{
    std::string utf8 = text != nullptr ? utf8_from_wide(text) : std::string();
    CoTaskMemFree(text);
    return utf8;
}

// What the engine says of the main frame's navigation, in the rules' terms.
// It does not say whether a form sent it, nor with which method: a user's
// navigation counts as a click on a link.
NavigationStart start_of(ICoreWebView2NavigationStartingEventArgs* arguments)
{
    NavigationStart start;
    LPWSTR uri = nullptr;
    if (SUCCEEDED(arguments->get_Uri(&uri)))
        start.address = taken_text(uri);
    BOOL user = FALSE;
    BOOL redirected = FALSE;
    arguments->get_IsUserInitiated(&user);
    arguments->get_IsRedirected(&redirected);
    start.user_gesture = user != FALSE;
    start.redirect = redirected != FALSE;
    start.cause = start.user_gesture ? NavigationCause::LinkClick : NavigationCause::Other;
    ComPtr<ICoreWebView2NavigationStartingEventArgs3> third;
    COREWEBVIEW2_NAVIGATION_KIND kind {};
    if (SUCCEEDED(query_interface(arguments, IID_ICoreWebView2NavigationStartingEventArgs3, third))
        && SUCCEEDED(third->get_NavigationKind(&kind))) {
        if (kind == COREWEBVIEW2_NAVIGATION_KIND_RELOAD)
            start.cause = NavigationCause::Reload;
        else if (kind == COREWEBVIEW2_NAVIGATION_KIND_BACK_OR_FORWARD)
            start.cause = NavigationCause::BackForward;
    }
    return start;
}

void carry_out(Verdict verdict, NavigationStart const& start)
{
    switch (verdict) {
    case Verdict::Show:
        return;
    case Verdict::HandOn:
        hand_to_system(start.address);
        return;
    case Verdict::Refuse:
        report_refusal(start);
        return;
    }
}

}

WebView2Navigation::WebView2Navigation(HWND parent, ComPtr<ICoreWebView2> webview, WebView2NavigationSetup setup)
    : m_webview(std::move(webview))
    , m_setup(std::move(setup))
    , m_bar(parent, m_setup.application_name,
          OtherSiteBarActions {
              .go_back = [this] { m_webview->Navigate(wide_from_utf8(m_setup.start_address).c_str()); },
              .open_elsewhere = [](std::string const& address) { hand_to_system(address); },
              .layout_changed = [this] {
                  if (m_setup.layout_changed)
                      m_setup.layout_changed();
              },
          })
{
}

Result<std::unique_ptr<WebView2Navigation>> WebView2Navigation::attach(HWND parent, ComPtr<ICoreWebView2> webview,
    WebView2NavigationSetup setup)
{
    std::unique_ptr<WebView2Navigation> made(new WebView2Navigation(parent, std::move(webview), std::move(setup)));
    if (auto connected = made->connect(); !connected)
        return connected.error();
    return made;
}

WebView2Navigation::~WebView2Navigation()
{
    m_webview->remove_NavigationStarting(m_starting_token);
    m_webview->remove_NewWindowRequested(m_new_window_token);
    m_webview->remove_SourceChanged(m_source_token);
}

Result<void> WebView2Navigation::connect()
{
    std::weak_ptr<WebView2Navigation*> weak = m_self;
    auto on_starting = make_handler<ICoreWebView2NavigationStartingEventHandler,
        IID_ICoreWebView2NavigationStartingEventHandler>(
        [weak](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* arguments) -> HRESULT {
            auto self = weak.lock();
            return self ? (*self)->navigation_starting(arguments) : S_OK;
        });
    if (HRESULT added = m_webview->add_NavigationStarting(on_starting.Get(), &m_starting_token); FAILED(added))
        return com_error("ICoreWebView2::add_NavigationStarting", added);
    auto on_new_window = make_handler<ICoreWebView2NewWindowRequestedEventHandler,
        IID_ICoreWebView2NewWindowRequestedEventHandler>(
        [weak](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* arguments) -> HRESULT {
            auto self = weak.lock();
            return self ? (*self)->new_window_requested(arguments) : S_OK;
        });
    if (HRESULT added = m_webview->add_NewWindowRequested(on_new_window.Get(), &m_new_window_token); FAILED(added))
        return com_error("ICoreWebView2::add_NewWindowRequested", added);
    auto on_source = make_handler<ICoreWebView2SourceChangedEventHandler, IID_ICoreWebView2SourceChangedEventHandler>(
        [weak](ICoreWebView2*, ICoreWebView2SourceChangedEventArgs*) -> HRESULT {
            auto self = weak.lock();
            return self ? (*self)->source_changed() : S_OK;
        });
    if (HRESULT added = m_webview->add_SourceChanged(on_source.Get(), &m_source_token); FAILED(added))
        return com_error("ICoreWebView2::add_SourceChanged", added);
    return {};
}

HRESULT WebView2Navigation::navigation_starting(ICoreWebView2NavigationStartingEventArgs* arguments)
{
    auto start = start_of(arguments);
    auto verdict = judge_main_frame_start(start, m_shown_address, m_setup.origins);
    if (verdict == Verdict::Show)
        return S_OK;
    // The page on screen stays whatever happens to the address.
    arguments->put_Cancel(TRUE);
    carry_out(verdict, start);
    return S_OK;
}

HRESULT WebView2Navigation::new_window_requested(ICoreWebView2NewWindowRequestedEventArgs* arguments)
{
    // Handled whatever the verdict: the engine never opens a window of its own.
    arguments->put_Handled(TRUE);
    NavigationStart start;
    LPWSTR uri = nullptr;
    if (SUCCEEDED(arguments->get_Uri(&uri)))
        start.address = taken_text(uri);
    BOOL user = FALSE;
    arguments->get_IsUserInitiated(&user);
    start.user_gesture = user != FALSE;
    start.cause = start.user_gesture ? NavigationCause::LinkClick : NavigationCause::Other;
    carry_out(judge_new_window(start), start);
    return S_OK;
}

HRESULT WebView2Navigation::source_changed()
{
    LPWSTR source = nullptr;
    if (FAILED(m_webview->get_Source(&source)))
        return S_OK;
    m_shown_address = taken_text(source);
    // Our own page has no address of the network; it shows what it stands for.
    if (address_kind(m_shown_address) != AddressKind::Web && m_setup.stand_in_address) {
        if (auto stands_for = m_setup.stand_in_address(); !stands_for.empty())
            m_shown_address = std::move(stands_for);
    }
    m_bar.show_site(shows_other_site(m_shown_address, m_setup.origins) ? site_name(m_shown_address) : std::string(),
        m_shown_address);
    return S_OK;
}

}
