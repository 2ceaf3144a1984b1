#pragma once

// Where the view's navigations may go, as the engine asks: links away and
// new windows to the default browser, mailto: and tel: to their handler,
// other schemes nowhere, and the bar that offers the way back while the
// view shows another site.
//
// The engine asks about a navigation before it loads, but does not say
// there which frame navigates; only the response of the main frame's
// document carries that flag. So the facts of each navigation (the cause,
// the user's gesture, whether a redirect brought it) are recorded by address
// when it is asked about, and the decision waits for the main frame's
// response, which finds them by its address. The other site sees the request
// once from the view, whose answer is dropped, and once more from the
// browser.

#include "shell/engine.h"
#include "navigation/navigation_memory.h"
#include "engines/webkit/webkit_other_site_bar.h"

#include <webkit2/webkit2.h>

namespace tallygrove::shell {

struct NavigationSetup {
    std::string start_address;
    permissions::OriginRules origins;
    std::string application_name;
};

// The view's settings as the policy needs them: the application's origin by
// the same rules as the page bridge's.
NavigationSetup navigation_setup_of(ViewSettings const& settings);

class NavigationPolicy {
public:
    // The view (a drop view) and the bars must outlive the policy.
    NavigationPolicy(WebKitWebView* view, ViewBars& bars, NavigationSetup setup);
    ~NavigationPolicy();
    NavigationPolicy(NavigationPolicy const&) = delete;
    NavigationPolicy& operator=(NavigationPolicy const&) = delete;

private:
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
        gpointer self);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult* hit,
        gpointer self);

    NavigationStart start_of(WebKitNavigationAction* action);
    bool navigation_action(WebKitPolicyDecision* decision);
    bool new_window_action(WebKitPolicyDecision* decision);
    bool main_frame_response(WebKitPolicyDecision* decision);
    void carry_out(Verdict verdict, NavigationStart const& start);
    void load_changed(WebKitLoadEvent event);

    WebKitWebView* m_view;
    NavigationSetup m_setup;
    OtherSiteBar m_bar;
    NavigationFacts m_facts;
    ChosenLinks m_dropped { ChosenLinks::drop_lifetime };
    ChosenLinks m_menu_links { ChosenLinks::menu_lifetime };
    std::string m_shown_address;
    std::vector<gulong> m_handlers;
};

}
