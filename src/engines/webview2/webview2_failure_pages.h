#pragma once

// The one owner of the pages of ours that take the place of a page the view
// cannot show, on the WebView2 view: the service cannot be reached, its
// certificate does not hold, or the engine cannot show what came back. Only
// one of them shows at a time, and only the first comes back by itself: it
// tries the address again on the loop's timers, whose waits grow up to a cap
// (RetrySchedule), and at once when Windows reports that the network changed.
// The words and the pages are the neutral ones, as on Linux.
//
// Our page is shown with NavigateToString: its origin is about:blank, which
// no grant names, so the bridge refuses whatever a script on it asks, and it
// reaches nothing of the network. "Try again" is a link to the address; a
// click on it, and a reload of our page, are taken over and tried as the
// user's word.
//
// A try at an unreachable address first asks in the background whether the
// server answers at all (ServerProbe). Only when it does is the address
// loaded into the view, so a failed try leaves our page where it is and
// changes only its status line and, when the cause changed, its reason.
//
// A certificate the engine does not accept is refused for good:
// ServerCertificateErrorDetected is always answered with
// COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_CANCEL, and the engine, which
// reports the navigation's failure first, gets our certificate page in its
// place. The checks are never turned off, and no answer is ever remembered,
// so there is nothing to clear.

#include "permissions/request_origin.h"
#include "navigation/failure_page.h"
#include "navigation/load_error_reading.h"
#include "navigation/retry_schedule.h"
#include "engines/webview2/webview2_sdk.h"
#include "shell/win32/win32_loop_dispatcher.h"
#include "shell/win32/win32_network_watch.h"
#include "shell/win32/win32_server_probe.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>

namespace tallygrove::shell {

class WebView2FailurePages {
public:
    // `origins` tell the application's own pages from another site's, which
    // our page names. Loop thread.
    [[nodiscard]] static Result<std::unique_ptr<WebView2FailurePages>> attach(ComPtr<ICoreWebView2> webview,
        std::shared_ptr<LoopDispatcher> dispatcher, permissions::OriginRules origins);
    ~WebView2FailurePages();
    WebView2FailurePages(WebView2FailurePages const&) = delete;
    WebView2FailurePages& operator=(WebView2FailurePages const&) = delete;

    // The address our page on screen stands for; empty while none shows.
    std::string const& standing_in_for() const;

private:
    enum class Showing { Nothing, Unreachable, Certificate, Unshowable };

    WebView2FailurePages(ComPtr<ICoreWebView2> webview, std::shared_ptr<LoopDispatcher> dispatcher,
        permissions::OriginRules origins);
    Result<void> connect();
    HRESULT navigation_starting(ICoreWebView2NavigationStartingEventArgs* arguments);
    HRESULT navigation_completed(ICoreWebView2NavigationCompletedEventArgs* arguments);
    HRESULT certificate_error_detected(ICoreWebView2ServerCertificateErrorDetectedEventArgs* arguments);

    void handle_failure(std::string const& address, COREWEBVIEW2_WEB_ERROR_STATUS status, int http_status);
    void show(Showing what, FailurePage const& page, std::string const& address);
    FailedSite site_of(std::string const& address) const;
    void try_again_at_users_word();
    // Returns the wait before the attempt.
    RetrySchedule::Delay retry_later();
    void show_countdown();
    // Asks the server in the background, and loads the address only once it answers.
    void attempt(TryCause cause);
    void probe_answered(ProbeAnswer const& answer);
    void attempt_failed(ProbeAnswer const& answer);
    void retry_now();
    void stop_retries();
    void change_page(FailurePageChange const& change);
    void network_changed();

    ComPtr<ICoreWebView2> m_webview;
    std::shared_ptr<LoopDispatcher> m_dispatcher;
    permissions::OriginRules m_origins;
    RetrySchedule m_schedule;
    Showing m_showing { Showing::Nothing };
    // The address our page stands in for, which a retry loads.
    std::string m_failed_address;
    FailurePage m_page;
    UnreachableCause m_cause { UnreachableCause::Other };
    TryCause m_attempt_cause { TryCause::Timer };
    // The address of each main-frame navigation under way, by the engine's
    // id: the completion does not say where it went.
    std::map<UINT64, std::string> m_navigations;
    // The view goes to the failed address again at our word: its start is
    // not a click on "Try again".
    bool m_retry_in_flight { false };
    LoopDispatcher::TimerId m_retry_timer { 0 };
    LoopDispatcher::TimerId m_countdown_timer { 0 };
    std::chrono::steady_clock::time_point m_attempt_due {};
    std::unique_ptr<ServerProbe> m_probe;
    // Runs while the unreachable page shows.
    std::unique_ptr<NetworkWatch> m_network;
    EventRegistrationToken m_starting_token {};
    EventRegistrationToken m_completed_token {};
    EventRegistrationToken m_certificate_token {};
    bool m_certificate_connected { false };
    // The handlers, timers and answers hold this weakly: once the view is
    // gone they do nothing.
    std::shared_ptr<WebView2FailurePages*> m_self { std::make_shared<WebView2FailurePages*>(this) };
};

}
