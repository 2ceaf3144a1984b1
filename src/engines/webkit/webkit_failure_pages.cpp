#include "engines/webkit/webkit_failure_pages.h"

#include "platform/fatal_exit.h"
#include "glib/glib_callback_guard.h"
#include "navigation/load_failure_pages.h"
#include "navigation/navigation_rules.h"
#include "engines/webkit/webkit_load_error.h"

namespace tallygrove::shell {
namespace {

// The isolated world in which the program changes the words of its page.
constexpr char page_world[] = "tallygrove-failure-page";
// A background attempt that has heard nothing by then counts as no answer.
constexpr guint attempt_timeout_seconds = 15;
constexpr guint countdown_interval_ms = 1000;

NetworkPresence presence_of(GNetworkMonitor* monitor)
{
    return g_network_monitor_get_network_available(monitor) ? NetworkPresence::Available : NetworkPresence::Missing;
}

}

FailurePages::FailurePages(WebKitWebView* view, permissions::OriginRules origins)
    : m_view(view)
    , m_origins(std::move(origins))
    , m_network(retain(g_network_monitor_get_default()))
{
    m_view_handlers = {
        g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), this),
        g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_failed), this),
        g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this),
        g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this),
    };
    m_network_handler = g_signal_connect(m_network.get(), "network-changed", G_CALLBACK(on_network_changed), this);
}

FailurePages::~FailurePages()
{
    stop_retries();
    if (m_try_again_idle != 0)
        g_source_remove(m_try_again_idle);
    if (m_load_again_idle != 0)
        g_source_remove(m_load_again_idle);
    g_signal_handler_disconnect(m_network.get(), m_network_handler);
    for (auto handler : m_view_handlers) {
        if (g_signal_handler_is_connected(m_view, handler))
            g_signal_handler_disconnect(m_view, handler);
    }
}

void FailurePages::show_process_failure(std::string const& address)
{
    stop_retries();
    show(Showing::ProcessFailure, web_process_failure_page(address), address);
}

gboolean FailurePages::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data)
{
    bool handled = false;
    guard_callback("showing why a page could not be loaded", [&] {
        handled = static_cast<FailurePages*>(data)->handle_load_failure(uri != nullptr ? uri : "", error);
    });
    return handled ? TRUE : FALSE;
}

bool FailurePages::handle_load_failure(std::string const& address, GError const* error)
{
    // Whatever was loading has ended, our own page included.
    m_loading_our_page = false;
    auto reading = read_load_error(error, presence_of(m_network.get()));
    std::string message = error != nullptr ? error->message : "";
    switch (reading.kind) {
    case LoadErrorKind::NotAFailure:
        return false;
    case LoadErrorKind::Unshowable:
        stop_retries();
        report_failure("the view cannot show " + address, message);
        show(Showing::Unshowable, unshowable_page(message, address), address);
        return true;
    // WebKit reports certificates with a signal of their own (on_tls_failed).
    case LoadErrorKind::Certificate:
        return false;
    case LoadErrorKind::Unreachable: {
        m_cause = reading.cause;
        auto delay = retry_later();
        auto page = unreachable_service_page(reading.cause, message, address, site_of(address));
        page.countdown = countdown_text(delay);
        show(Showing::Unreachable, page, address);
        report_unreachable(address, reading.cause, message, delay);
        return true;
    }
    }
    return false;
}

gboolean FailurePages::on_tls_failed(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags flags,
    gpointer data)
{
    guard_callback("showing a certificate problem", [&] {
        auto& self = *static_cast<FailurePages*>(data);
        std::string address = uri != nullptr ? uri : "";
        self.m_loading_our_page = false;
        // A certificate does not mend itself within seconds, and trying again
        // would only repeat the same refused handshake: the user decides.
        self.stop_retries();
        report_failure("the certificate of " + address + " is not accepted",
            "TLS certificate flags 0x" + std::to_string(static_cast<unsigned>(flags)));
        self.show(Showing::Certificate,
            certificate_problem_page(certificate_problems(flags), address, site_name(address), self.site_of(address)),
            address);
    });
    // Never the engine's default, and never an exception for the certificate.
    return TRUE;
}

void FailurePages::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    if (event != WEBKIT_LOAD_COMMITTED)
        return;
    auto& self = *static_cast<FailurePages*>(data);
    // Our page has no certificate; a page that came over TLS is the network's
    // whatever the flag says.
    GTlsCertificate* certificate = nullptr; // Owned by the view.
    GTlsCertificateFlags problems {};
    bool came_over_tls = webkit_web_view_get_tls_info(self.m_view, &certificate, &problems) && certificate != nullptr;
    if (std::exchange(self.m_loading_our_page, false) && !came_over_tls)
        return;
    char const* address = webkit_web_view_get_uri(self.m_view);
    if (self.m_showing != Showing::Nothing && !came_over_tls && address != nullptr
        && g_str_has_prefix(address, "https:")) {
        guard_callback("putting our page back in place of an empty one",
            [&] { self.empty_page_in_place_of_ours(); });
        return;
    }
    // A page of the network is in the view: nothing of ours stands in for one.
    self.m_showing = Showing::Nothing;
    self.m_empty_commits = 0;
    self.stop_retries();
    self.m_schedule.reset();
}

void FailurePages::empty_page_in_place_of_ours()
{
    // Every page that comes over HTTPS has its certificate. On a busy
    // machine the engine sometimes ends a new attempt at the address as
    // cancelled, without a reason, and shows an empty page in its stead; the
    // user would be left with a blank window that nothing brings back. Try
    // again, and after a few such ends put our page back as it was.
    if (++m_empty_commits <= empty_commits_tried_again) {
        if (m_load_again_idle == 0)
            m_load_again_idle = g_idle_add(on_load_again, this);
        return;
    }
    if (m_showing == Showing::Unreachable)
        m_page.countdown = countdown_text(retry_later());
    show(m_showing, m_page, m_failed_address);
}

FailedSite FailurePages::site_of(std::string const& address) const
{
    if (!shows_other_site(address, m_origins))
        return {};
    return { site_name(address) };
}

void FailurePages::on_network_changed(GNetworkMonitor*, gboolean available, gpointer data)
{
    guard_callback("trying the service again when the network came back", [&] {
        auto& self = *static_cast<FailurePages*>(data);
        if (available && self.m_showing == Showing::Unreachable)
            self.attempt(TryCause::NetworkBack);
    });
}

gboolean FailurePages::on_retry_due(gpointer data)
{
    guard_callback("trying the service again", [&] {
        auto& self = *static_cast<FailurePages*>(data);
        self.m_retry_timer = 0;
        if (self.m_showing == Showing::Unreachable)
            self.attempt(TryCause::Timer);
    });
    return G_SOURCE_REMOVE;
}

gboolean FailurePages::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
    gpointer data)
{
    bool taken = false;
    guard_callback("trying the service again at the user's click", [&] {
        auto& self = *static_cast<FailurePages*>(data);
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION || self.m_showing == Showing::Nothing)
            return;
        auto* action
            = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        auto* request = webkit_navigation_action_get_request(action);
        char const* address = webkit_uri_request_get_uri(request);
        if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED
            || address == nullptr || self.m_failed_address != address)
            return;
        webkit_policy_decision_ignore(decision);
        taken = true;
        // A new load may not start from inside the engine's decision.
        if (self.m_try_again_idle == 0)
            self.m_try_again_idle = g_idle_add(on_try_again, &self);
    });
    // Every other decision is someone else's.
    return taken ? TRUE : FALSE;
}

gboolean FailurePages::on_try_again(gpointer data)
{
    guard_callback("trying the service again at the user's click", [&] {
        auto& self = *static_cast<FailurePages*>(data);
        self.m_try_again_idle = 0;
        self.try_again_at_users_word();
    });
    return G_SOURCE_REMOVE;
}

gboolean FailurePages::on_load_again(gpointer data)
{
    guard_callback("loading the address again in place of an empty page", [&] {
        auto& self = *static_cast<FailurePages*>(data);
        self.m_load_again_idle = 0;
        if (self.m_showing != Showing::Nothing) {
            self.stop_retries();
            self.retry_now();
        }
    });
    return G_SOURCE_REMOVE;
}

bool FailurePages::try_again_at_users_word()
{
    if (m_showing == Showing::Nothing)
        return false;
    if (m_showing == Showing::Unreachable) {
        attempt(TryCause::UsersWord);
        return true;
    }
    // The other pages do not come back by themselves, and loading the address
    // is the check: the engine shows the page, or ours again.
    stop_retries();
    change_page({ .progress = trying_again_text() });
    retry_now();
    return true;
}

void FailurePages::show(Showing what, FailurePage const& page, std::string const& address)
{
    m_showing = what;
    m_page = page;
    m_empty_commits = 0;
    m_failed_address = address;
    m_loading_our_page = true;
    auto html = failure_page_html(page);
    webkit_web_view_load_alternate_html(m_view, html.c_str(), address.c_str(), nullptr);
}

RetrySchedule::Delay FailurePages::retry_later()
{
    stop_retries();
    auto delay = m_schedule.next_delay();
    m_retry_timer = g_timeout_add(static_cast<guint>(delay.count()), on_retry_due, this);
    m_attempt_due = g_get_monotonic_time() + std::chrono::duration_cast<std::chrono::microseconds>(delay).count();
    m_countdown_timer = g_timeout_add(countdown_interval_ms, on_countdown_tick, this);
    return delay;
}

gboolean FailurePages::on_countdown_tick(gpointer data)
{
    guard_callback("counting down to the next try", [&] { static_cast<FailurePages*>(data)->show_countdown(); });
    return G_SOURCE_CONTINUE;
}

void FailurePages::show_countdown()
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::microseconds(m_attempt_due - g_get_monotonic_time()));
    change_page({ .countdown = countdown_text(left) });
}

void FailurePages::attempt(TryCause cause)
{
    stop_retries();
    m_attempt_cause = cause;
    change_page({ .progress = trying_again_text(), .countdown = "" });
    auto client = adopt(g_socket_client_new());
    bool secure = g_str_has_prefix(m_failed_address.c_str(), "https:");
    g_socket_client_set_tls(client.get(), secure);
    g_socket_client_set_timeout(client.get(), attempt_timeout_seconds);
    m_probe = adopt(g_cancellable_new());
    // The task holds the client until it calls back.
    g_socket_client_connect_to_uri_async(client.get(), m_failed_address.c_str(), secure ? 443 : 80, m_probe.get(),
        on_probe_done, this);
}

void FailurePages::on_probe_done(GObject* client, GAsyncResult* result, gpointer data)
{
    GError* raw_error = nullptr;
    auto connection
        = adopt(g_socket_client_connect_to_uri_finish(G_SOCKET_CLIENT(client), result, &raw_error));
    GErrorHandle error(raw_error);
    // Cancelled: the owner stopped it, and may be gone.
    if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
        return;
    guard_callback("reading the answer to a try in the background", [&] {
        auto& self = *static_cast<FailurePages*>(data);
        self.m_probe.reset();
        if (self.m_showing != Showing::Unreachable)
            return;
        // A certificate that does not hold is an answer too: the engine's
        // check, in the view, shows it.
        if (!error || g_error_matches(error.get(), G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE))
            self.retry_now();
        else
            self.attempt_failed(error.get());
    });
}

void FailurePages::attempt_failed(GError const* error)
{
    auto reading = read_load_error(error, presence_of(m_network.get()));
    auto cause = reading.kind == LoadErrorKind::Unreachable ? reading.cause : UnreachableCause::Other;
    auto delay = retry_later();
    change_page(failed_try_change(cause, m_cause, site_of(m_failed_address), delay));
    m_cause = cause;
    report_still_unreachable(m_failed_address, m_attempt_cause, cause, error->message, delay);
}

void FailurePages::change_page(FailurePageChange const& change)
{
    if (m_showing == Showing::Nothing)
        return;
    auto script = failure_page_change_script(change);
    webkit_web_view_evaluate_javascript(m_view, script.c_str(), -1, page_world, nullptr, nullptr, nullptr, nullptr);
}

void FailurePages::retry_now()
{
    webkit_web_view_load_uri(m_view, m_failed_address.c_str());
}

void FailurePages::stop_retries()
{
    if (m_retry_timer != 0) {
        g_source_remove(m_retry_timer);
        m_retry_timer = 0;
    }
    if (m_countdown_timer != 0) {
        g_source_remove(m_countdown_timer);
        m_countdown_timer = 0;
    }
    if (m_probe) {
        g_cancellable_cancel(m_probe.get());
        m_probe.reset();
    }
}

}
