#include "engines/webview2/webview2_failure_pages.h"

#include "platform/fatal_exit.h"
#include "platform/windows_text.h"
#include "navigation/navigation_rules.h"
#include "engines/webview2/webview2_com.h"
#include "engines/webview2/webview2_load_error.h"

namespace tallygrove::shell {
namespace {

constexpr std::chrono::milliseconds countdown_interval { 1000 };

// A change is made with ExecuteScript, which runs in whatever document the
// view holds by then: never in a page of the network, which may have come
// in between and may have elements of the same names.
std::string change_on_our_page_only(std::string const& script)
{
    return "if(location.protocol!=='https:'&&location.protocol!=='http:'){" + script + "}";
}

bool is_web_address(std::string const& address)
{
    return address_kind(address) == AddressKind::Web;
}

template<typename Self, typename Method, typename... Arguments>
HRESULT call_alive(std::weak_ptr<Self*> const& weak, Method method, Arguments... arguments)
{
    auto self = weak.lock();
    return self ? ((**self).*method)(arguments...) : S_OK;
}

}

WebView2FailurePages::WebView2FailurePages(ComPtr<ICoreWebView2> webview, std::shared_ptr<LoopDispatcher> dispatcher,
    permissions::OriginRules origins)
    : m_webview(std::move(webview))
    , m_dispatcher(std::move(dispatcher))
    , m_origins(std::move(origins))
{
}

Result<std::unique_ptr<WebView2FailurePages>> WebView2FailurePages::attach(ComPtr<ICoreWebView2> webview,
    std::shared_ptr<LoopDispatcher> dispatcher, permissions::OriginRules origins)
{
    std::unique_ptr<WebView2FailurePages> made(
        new WebView2FailurePages(std::move(webview), std::move(dispatcher), std::move(origins)));
    if (auto connected = made->connect(); !connected)
        return connected.error();
    return made;
}

WebView2FailurePages::~WebView2FailurePages()
{
    stop_retries();
    m_webview->remove_NavigationStarting(m_starting_token);
    m_webview->remove_NavigationCompleted(m_completed_token);
    ComPtr<ICoreWebView2_14> fourteenth;
    if (m_certificate_connected
        && SUCCEEDED(query_interface(m_webview.Get(), IID_ICoreWebView2_14, fourteenth)))
        fourteenth->remove_ServerCertificateErrorDetected(m_certificate_token);
}

Result<void> WebView2FailurePages::connect()
{
    std::weak_ptr<WebView2FailurePages*> weak = m_self;
    auto on_starting = make_handler<ICoreWebView2NavigationStartingEventHandler,
        IID_ICoreWebView2NavigationStartingEventHandler>(
        [weak](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* arguments) {
            return call_alive(weak, &WebView2FailurePages::navigation_starting, arguments);
        });
    if (HRESULT added = m_webview->add_NavigationStarting(on_starting.Get(), &m_starting_token); FAILED(added))
        return com_error("ICoreWebView2::add_NavigationStarting", added);
    auto on_completed = make_handler<ICoreWebView2NavigationCompletedEventHandler,
        IID_ICoreWebView2NavigationCompletedEventHandler>(
        [weak](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* arguments) {
            return call_alive(weak, &WebView2FailurePages::navigation_completed, arguments);
        });
    if (HRESULT added = m_webview->add_NavigationCompleted(on_completed.Get(), &m_completed_token); FAILED(added))
        return com_error("ICoreWebView2::add_NavigationCompleted", added);
    ComPtr<ICoreWebView2_14> fourteenth;
    if (FAILED(query_interface(m_webview.Get(), IID_ICoreWebView2_14, fourteenth))) {
        // The engine's own page then refuses the certificate, and ours
        // replaces it as soon as the navigation is reported failed.
        report_failure("the WebView2 Runtime is too old for a setting of the view",
            "certificate errors are left to the engine's own page");
        return {};
    }
    auto on_certificate = make_handler<ICoreWebView2ServerCertificateErrorDetectedEventHandler,
        IID_ICoreWebView2ServerCertificateErrorDetectedEventHandler>(
        [weak](ICoreWebView2*, ICoreWebView2ServerCertificateErrorDetectedEventArgs* arguments) {
            return call_alive(weak, &WebView2FailurePages::certificate_error_detected, arguments);
        });
    if (HRESULT added = fourteenth->add_ServerCertificateErrorDetected(on_certificate.Get(), &m_certificate_token);
        FAILED(added))
        return com_error("ICoreWebView2_14::add_ServerCertificateErrorDetected", added);
    m_certificate_connected = true;
    return {};
}

std::string const& WebView2FailurePages::standing_in_for() const
{
    static std::string const nothing;
    return m_showing == Showing::Nothing ? nothing : m_failed_address;
}

HRESULT WebView2FailurePages::navigation_starting(ICoreWebView2NavigationStartingEventArgs* arguments)
{
    UINT64 id = 0;
    LPWSTR uri = nullptr;
    if (FAILED(arguments->get_NavigationId(&id)) || FAILED(arguments->get_Uri(&uri)))
        return S_OK;
    // A redirect keeps the navigation's id and brings its new address.
    auto address = take_engine_string(uri);
    m_navigations[id] = address;
    if (m_showing == Showing::Nothing)
        return S_OK;
    ComPtr<ICoreWebView2NavigationStartingEventArgs3> third;
    COREWEBVIEW2_NAVIGATION_KIND kind = COREWEBVIEW2_NAVIGATION_KIND_NEW_DOCUMENT;
    if (SUCCEEDED(query_interface(arguments, IID_ICoreWebView2NavigationStartingEventArgs3, third)))
        third->get_NavigationKind(&kind);
    BOOL user = FALSE;
    arguments->get_IsUserInitiated(&user);
    // F5 or Ctrl+R on our page, or a click on its "Try again".
    bool reload = kind == COREWEBVIEW2_NAVIGATION_KIND_RELOAD;
    bool try_again = user != FALSE && !m_retry_in_flight && address == m_failed_address;
    if (!reload && !try_again)
        return S_OK;
    if (reload || m_showing == Showing::Unreachable) {
        arguments->put_Cancel(TRUE);
        try_again_at_users_word();
        return S_OK;
    }
    // On the other pages the click's own navigation is the check.
    change_page({ .progress = trying_again_text() });
    m_retry_in_flight = true;
    return S_OK;
}

HRESULT WebView2FailurePages::navigation_completed(ICoreWebView2NavigationCompletedEventArgs* arguments)
{
    UINT64 id = 0;
    arguments->get_NavigationId(&id);
    std::string address;
    if (auto found = m_navigations.find(id); found != m_navigations.end()) {
        address = std::move(found->second);
        m_navigations.erase(found);
    }
    // Our own page and about:blank are no news of the network.
    if (!is_web_address(address))
        return S_OK;
    m_retry_in_flight = false;
    BOOL success = FALSE;
    arguments->get_IsSuccess(&success);
    int http_status = 0;
    ComPtr<ICoreWebView2NavigationCompletedEventArgs2> second;
    if (SUCCEEDED(query_interface(arguments, IID_ICoreWebView2NavigationCompletedEventArgs2, second)))
        second->get_HttpStatusCode(&http_status);
    // A server that answered, even with an error of its own, has its page in
    // the view: nothing of ours stands in for one.
    if (success != FALSE || http_status > 0) {
        m_showing = Showing::Nothing;
        stop_retries();
        m_network.reset();
        m_schedule.reset();
        return S_OK;
    }
    COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
    arguments->get_WebErrorStatus(&status);
    handle_failure(address, status, http_status);
    return S_OK;
}

void WebView2FailurePages::handle_failure(std::string const& address, COREWEBVIEW2_WEB_ERROR_STATUS status,
    int http_status)
{
    auto reading = read_web_error(status, http_status);
    auto words = web_error_words(status);
    switch (reading.kind) {
    case LoadErrorKind::NotAFailure:
        return;
    case LoadErrorKind::Certificate:
        // A certificate does not mend itself within seconds, and trying again
        // would only repeat the same refused handshake: the user decides.
        stop_retries();
        report_failure("the certificate of " + address + " is not accepted", words);
        show(Showing::Certificate,
            certificate_problem_page(certificate_problems(status), address, site_name(address), site_of(address)),
            address);
        return;
    case LoadErrorKind::Unshowable:
        stop_retries();
        report_failure("the view cannot show " + address, words);
        show(Showing::Unshowable, unshowable_page(words, address), address);
        return;
    case LoadErrorKind::Unreachable: {
        m_cause = reading.cause;
        auto delay = retry_later();
        auto page = unreachable_service_page(reading.cause, words, address, site_of(address));
        page.countdown = countdown_text(delay);
        show(Showing::Unreachable, page, address);
        report_unreachable(address, reading.cause, words, delay);
        return;
    }
    }
}

HRESULT WebView2FailurePages::certificate_error_detected(
    ICoreWebView2ServerCertificateErrorDetectedEventArgs* arguments)
{
    // Never past a certificate the engine does not accept, for a page or for
    // anything a page loads. The navigation's failure, reported before this,
    // has brought our page already.
    return arguments->put_Action(COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_CANCEL);
}

void WebView2FailurePages::show(Showing what, FailurePage const& page, std::string const& address)
{
    m_showing = what;
    m_page = page;
    m_failed_address = address;
    m_retry_in_flight = false;
    if (what == Showing::Unreachable && !m_network) {
        std::weak_ptr<WebView2FailurePages*> weak = m_self;
        auto watch = NetworkWatch::start(m_dispatcher, [weak] {
            if (auto self = weak.lock())
                (*self)->network_changed();
        });
        // Without it, the timer alone brings the service back.
        if (watch)
            m_network = std::move(watch).value();
        else
            report_failure("the program cannot hear of network changes", watch.error().message);
    } else if (what != Showing::Unreachable) {
        m_network.reset();
    }
    m_webview->NavigateToString(wide_from_utf8(failure_page_html(page)).c_str());
}

FailedSite WebView2FailurePages::site_of(std::string const& address) const
{
    if (!shows_other_site(address, m_origins))
        return {};
    return { site_name(address) };
}

void WebView2FailurePages::network_changed()
{
    if (m_showing == Showing::Unreachable)
        attempt(TryCause::NetworkBack);
}

void WebView2FailurePages::try_again_at_users_word()
{
    if (m_showing == Showing::Unreachable) {
        attempt(TryCause::UsersWord);
        return;
    }
    // The other pages do not come back by themselves, and loading the address
    // is the check: the engine shows the page, or ours again.
    stop_retries();
    change_page({ .progress = trying_again_text() });
    retry_now();
}

RetrySchedule::Delay WebView2FailurePages::retry_later()
{
    stop_retries();
    auto delay = m_schedule.next_delay();
    std::weak_ptr<WebView2FailurePages*> weak = m_self;
    m_retry_timer = m_dispatcher->start_timer(delay, [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        (*self)->m_retry_timer = 0;
        if ((*self)->m_showing == Showing::Unreachable)
            (*self)->attempt(TryCause::Timer);
    });
    m_attempt_due = std::chrono::steady_clock::now() + delay;
    m_countdown_timer = m_dispatcher->start_timer(countdown_interval, [weak] {
        if (auto self = weak.lock())
            (*self)->show_countdown();
    });
    return delay;
}

void WebView2FailurePages::show_countdown()
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_attempt_due - std::chrono::steady_clock::now());
    change_page({ .countdown = countdown_text(left) });
    std::weak_ptr<WebView2FailurePages*> weak = m_self;
    m_countdown_timer = m_dispatcher->start_timer(countdown_interval, [weak] {
        if (auto self = weak.lock())
            (*self)->show_countdown();
    });
}

void WebView2FailurePages::attempt(TryCause cause)
{
    stop_retries();
    m_attempt_cause = cause;
    change_page({ .progress = trying_again_text(), .countdown = "" });
    std::weak_ptr<WebView2FailurePages*> weak = m_self;
    auto probe = ServerProbe::start(m_failed_address, m_dispatcher, [weak](ProbeAnswer const& answer) {
        if (auto self = weak.lock())
            (*self)->probe_answered(answer);
    });
    if (probe) {
        m_probe = std::move(probe).value();
        return;
    }
    attempt_failed({ .message = probe.error().message });
}

void WebView2FailurePages::probe_answered(ProbeAnswer const& answer)
{
    m_probe.reset();
    if (m_showing != Showing::Unreachable)
        return;
    if (answer.answered)
        retry_now();
    else
        attempt_failed(answer);
}

void WebView2FailurePages::attempt_failed(ProbeAnswer const& answer)
{
    auto delay = retry_later();
    change_page(failed_try_change(answer.cause, m_cause, site_of(m_failed_address), delay));
    m_cause = answer.cause;
    report_still_unreachable(m_failed_address, m_attempt_cause, answer.cause, answer.message, delay);
}

void WebView2FailurePages::retry_now()
{
    m_retry_in_flight = true;
    if (HRESULT navigated = m_webview->Navigate(wide_from_utf8(m_failed_address).c_str()); FAILED(navigated)) {
        m_retry_in_flight = false;
        report_failure("the view cannot try " + m_failed_address + " again",
            com_error("ICoreWebView2::Navigate", navigated).message);
    }
}

void WebView2FailurePages::stop_retries()
{
    if (m_retry_timer != 0) {
        m_dispatcher->stop_timer(m_retry_timer);
        m_retry_timer = 0;
    }
    if (m_countdown_timer != 0) {
        m_dispatcher->stop_timer(m_countdown_timer);
        m_countdown_timer = 0;
    }
    m_probe.reset();
}

void WebView2FailurePages::change_page(FailurePageChange const& change)
{
    if (m_showing == Showing::Nothing)
        return;
    auto script = change_on_our_page_only(failure_page_change_script(change));
    m_webview->ExecuteScript(wide_from_utf8(script).c_str(), nullptr);
}

}
