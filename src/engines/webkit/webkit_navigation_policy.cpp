#include "engines/webkit/webkit_navigation_policy.h"

#include "bridge/bridge_protocol.h"
#include "glib/glib_callback_guard.h"
#include "engines/webkit/webkit_drop_view.h"
#include "engines/webkit/webkit_system_handler.h"

#include <cstring>

namespace tallygrove::shell {
namespace {

NavigationCause cause_of(WebKitNavigationType type)
{
    switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
        return NavigationCause::LinkClick;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
        return NavigationCause::FormSubmission;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
        return NavigationCause::BackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
        return NavigationCause::Reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
        return NavigationCause::FormResubmission;
    case WEBKIT_NAVIGATION_TYPE_OTHER:
        return NavigationCause::Other;
    }
    return NavigationCause::Other;
}

HttpMethod method_of(WebKitURIRequest* request)
{
    char const* method = webkit_uri_request_get_http_method(request);
    if (method == nullptr || g_ascii_strcasecmp(method, "GET") == 0)
        return HttpMethod::Get;
    return g_ascii_strcasecmp(method, "POST") == 0 ? HttpMethod::Post : HttpMethod::Other;
}

std::string text_or_empty(char const* text)
{
    return text != nullptr ? text : "";
}

}

NavigationSetup navigation_setup_of(ViewSettings const& settings)
{
    permissions::OriginRules origins;
    origins.custom_protocols = { bridge_scheme };
    origins.frontend_address = settings.frontend_address;
    return { settings.start_address, std::move(origins), settings.application_name };
}

NavigationPolicy::NavigationPolicy(WebKitWebView* view, ViewBars& bars, NavigationSetup setup)
    : m_view(view)
    , m_setup(std::move(setup))
    , m_bar(
          bars, m_setup.application_name,
          [this] {
              webkit_web_view_load_uri(m_view, m_setup.start_address.c_str());
              // The keyboard goes back to the page, where the user works.
              gtk_widget_grab_focus(GTK_WIDGET(m_view));
          },
          [this](std::string const& address) { hand_to_system(GTK_WIDGET(m_view), address); })
{
    m_handlers = {
        g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this),
        g_signal_connect(view, "create", G_CALLBACK(on_create), this),
        g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this),
        g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), this),
    };
    // A dropped link reaches the engine like a navigation that nobody asked
    // for; the drop marks it, so that it counts as the click it stands for.
    set_drop_view_link_handler(GTK_WIDGET(view), [this](std::vector<std::string> const& links) {
        m_dropped.mark(links, ChosenLinks::Clock::now());
    });
}

NavigationPolicy::~NavigationPolicy()
{
    set_drop_view_link_handler(GTK_WIDGET(m_view), nullptr);
    for (auto handler : m_handlers) {
        if (g_signal_handler_is_connected(m_view, handler))
            g_signal_handler_disconnect(m_view, handler);
    }
}

gboolean NavigationPolicy::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
    WebKitPolicyDecisionType type, gpointer data)
{
    auto& self = *static_cast<NavigationPolicy*>(data);
    bool decided = false;
    guard_callback("deciding where a navigation goes", [&] {
        switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
            decided = self.navigation_action(decision);
            return;
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            decided = self.new_window_action(decision);
            return;
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
            decided = self.main_frame_response(decision);
            return;
        }
    });
    // Whatever we leave undecided keeps the engine's default (or another
    // handler's, such as the downloads').
    return decided ? TRUE : FALSE;
}

GtkWidget* NavigationPolicy::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data)
{
    auto& self = *static_cast<NavigationPolicy*>(data);
    guard_callback("handling a request for a new window", [&] {
        auto start = self.start_of(action);
        self.carry_out(judge_new_window(start), start);
    });
    // The program has one window: the engine never gets a second view.
    return nullptr;
}

void NavigationPolicy::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    guard_callback("following the page's load", [&] { static_cast<NavigationPolicy*>(data)->load_changed(event); });
}

gboolean NavigationPolicy::on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult* hit,
    gpointer data)
{
    guard_callback("noting the link of a context menu", [&] {
        // The menu's "Open Link in New Window" reaches the engine without a
        // gesture; the link under the pointer is the one the user chose.
        if (webkit_hit_test_result_context_is_link(hit))
            static_cast<NavigationPolicy*>(data)->m_menu_links.mark(
                { text_or_empty(webkit_hit_test_result_get_link_uri(hit)) }, ChosenLinks::Clock::now());
    });
    // The engine's own menu shows as it is.
    return FALSE;
}

NavigationStart NavigationPolicy::start_of(WebKitNavigationAction* action)
{
    auto* request = webkit_navigation_action_get_request(action);
    NavigationStart start;
    start.address = text_or_empty(webkit_uri_request_get_uri(request));
    start.cause = cause_of(webkit_navigation_action_get_navigation_type(action));
    start.method = method_of(request);
    start.user_gesture = webkit_navigation_action_is_user_gesture(action);
    start.redirect = webkit_navigation_action_is_redirect(action);
    auto now = ChosenLinks::Clock::now();
    start.dropped_link = m_dropped.take(start.address, now);
    if (m_menu_links.take(start.address, now))
        start.user_gesture = true;
    return start;
}

bool NavigationPolicy::navigation_action(WebKitPolicyDecision* decision)
{
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    auto start = start_of(action);
    auto verdict = judge_navigation_action(start);
    if (verdict == Verdict::Show) {
        if (address_kind(start.address) == AddressKind::Web)
            m_facts.record(std::move(start));
        return false;
    }
    webkit_policy_decision_ignore(decision);
    carry_out(verdict, start);
    return true;
}

bool NavigationPolicy::new_window_action(WebKitPolicyDecision* decision)
{
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    auto start = start_of(action);
    // Ignored whatever the verdict, so that the engine never asks for a view.
    webkit_policy_decision_ignore(decision);
    carry_out(judge_new_window(start), start);
    return true;
}

bool NavigationPolicy::main_frame_response(WebKitPolicyDecision* decision)
{
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response))
        return false;
    auto seen_address = text_or_empty(webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response)));
    MainFrameResponse seen {
        .address = seen_address,
        .navigation = m_facts.find(seen_address),
        .shown_address = m_shown_address,
    };
    if (judge_main_frame_response(seen, m_setup.origins) != Verdict::HandOn)
        return false;
    webkit_policy_decision_ignore(decision);
    hand_to_system(GTK_WIDGET(m_view), seen.navigation->address);
    return true;
}

void NavigationPolicy::carry_out(Verdict verdict, NavigationStart const& start)
{
    switch (verdict) {
    case Verdict::Show:
        return;
    case Verdict::HandOn:
        hand_to_system(GTK_WIDGET(m_view), start.address);
        return;
    case Verdict::Refuse:
        report_refusal(start);
        return;
    }
}

void NavigationPolicy::load_changed(WebKitLoadEvent event)
{
    auto address = text_or_empty(webkit_web_view_get_uri(m_view));
    if (event != WEBKIT_LOAD_COMMITTED)
        return;
    // Only now does the view's address change for a load that a page began.
    m_shown_address = address;
    m_bar.show_site(shows_other_site(address, m_setup.origins) ? site_name(address) : std::string(), address);
}

}
