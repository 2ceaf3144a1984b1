#pragma once

// The one owner of the pages of ours that take the place of a page the view
// cannot show: the service cannot be reached, its certificate does not hold,
// the engine cannot show what came back, or the page's web process keeps
// ending. Only one of them shows at a time, and only the first comes back
// by itself: it tries the address again on a timer whose interval grows up
// to a cap (RetrySchedule), and at once when the system reports a network.
// Showing any other page stops the retries, so that a crash page is never
// reloaded behind the user's back.
//
// The page is loaded from inside the engine's failure signal under the
// failed address, as the engine's own error page would be: history keeps
// one entry for the address, and a reload goes back to it. "Try again" is a
// link to the address, which we take over instead of following a link out
// of a page that stands in for another.
//
// An attempt at an unreachable address, on the timer or at the user's word,
// first asks in the background whether the server answers at all (a
// connection, and its TLS handshake for https). Only when it does is the
// address loaded into the view. So a failed attempt leaves our page where it
// is, with the keyboard focus where the user left it, and changes only its
// status line and, when the cause changed, its reason.

#include "permissions/request_origin.h"
#include "navigation/failure_page.h"
#include "glib/glib_handles.h"
#include "navigation/load_error_reading.h"
#include "navigation/retry_schedule.h"

#include <string>
#include <vector>
#include <webkit2/webkit2.h>

namespace tallygrove::shell {

class FailurePages {
public:
    // The view must outlive this owner. `origins` tell the application's
    // own pages from another site's, which our page names.
    FailurePages(WebKitWebView* view, permissions::OriginRules origins);
    ~FailurePages();
    FailurePages(FailurePages const&) = delete;
    FailurePages& operator=(FailurePages const&) = delete;

    // The page at `address` keeps taking its web process down: shows the
    // crash page in its place, and tries nothing by itself.
    void show_process_failure(std::string const& address);

    // The user asked for the page again (F5, Ctrl+R). On a page of ours this
    // is "Try again"; returns false when no page of ours is shown and the
    // view's own reload is the answer.
    bool try_again_at_users_word();

private:
    enum class Showing { Nothing, Unreachable, Certificate, Unshowable, ProcessFailure };

    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
    static gboolean on_tls_failed(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags flags,
        gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void on_network_changed(GNetworkMonitor*, gboolean available, gpointer self);
    static gboolean on_retry_due(gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
        gpointer self);
    static gboolean on_try_again(gpointer self);
    static gboolean on_load_again(gpointer self);
    static gboolean on_countdown_tick(gpointer self);
    static void on_probe_done(GObject* client, GAsyncResult* result, gpointer self);

    [[nodiscard]] bool handle_load_failure(std::string const& address, GError const* error);
    void show(Showing what, FailurePage const& page, std::string const& address);
    void empty_page_in_place_of_ours();
    FailedSite site_of(std::string const& address) const;
    // Returns the wait before the attempt.
    RetrySchedule::Delay retry_later();
    // Asks the server in the background, and loads the address only once
    // it answers.
    void attempt(TryCause cause);
    void attempt_failed(GError const* error);
    void retry_now();
    void stop_retries();
    void change_page(FailurePageChange const& change);
    void show_countdown();

    WebKitWebView* m_view;
    permissions::OriginRules m_origins;
    GObjectHandle<GNetworkMonitor> m_network;
    RetrySchedule m_schedule;
    Showing m_showing { Showing::Nothing };
    // The address our page stands in for, which a retry loads.
    std::string m_failed_address;
    // The page that stands in for it, to put back when needed.
    FailurePage m_page;
    // Empty pages that the engine showed in place of ours since it last
    // reported why a load failed.
    int m_empty_commits { 0 };
    static constexpr int empty_commits_tried_again = 2;
    // Our page is on its way into the view; its commit is no sign that the
    // application came back.
    bool m_loading_our_page { false };
    guint m_retry_timer { 0 };
    // When the timer's attempt is due, in g_get_monotonic_time's microseconds.
    gint64 m_attempt_due { 0 };
    guint m_countdown_timer { 0 };
    // The background attempt under way, if any; cancelling it also keeps its
    // callback from touching this owner once it is gone.
    GObjectHandle<GCancellable> m_probe;
    UnreachableCause m_cause { UnreachableCause::Other };
    TryCause m_attempt_cause { TryCause::Timer };
    // A click on "Try again" waiting for the loop, outside the engine's signal.
    guint m_try_again_idle { 0 };
    // An empty page in place of ours, loaded over once more.
    guint m_load_again_idle { 0 };
    std::vector<gulong> m_view_handlers;
    gulong m_network_handler { 0 };
};

}
