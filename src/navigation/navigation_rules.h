#pragma once

// Where a navigation of the view may go: the rules alone, apart from the
// engine, so that they can be checked with made-up navigations.
//
// The view shows the application and the pages its own flows pass through
// (a sign-in with another provider, say). What the user asks to see of
// other sites opens in the default browser instead, so that the application
// stays where it is; addresses that are not web pages go to the system's
// handler only when they are known to be harmless and the user asked.

#include "permissions/request_origin.h"

#include <optional>
#include <string>
#include <string_view>

namespace tallygrove::shell {

enum class AddressKind {
    // http and https: pages the view can show.
    Web,
    // mailto and tel: the system's handler opens them when the user asks.
    SystemHandled,
    // Addresses the engine serves itself (about:blank and srcdoc frames,
    // blob and data documents, javascript, our bridge's scheme).
    EngineOwn,
    // Anything else: never handed on.
    Other,
};

// The scheme of `address`, lower-cased; empty when it has none.
std::string scheme_of(std::string_view address);
AddressKind address_kind(std::string_view address);

enum class NavigationCause {
    LinkClick,
    FormSubmission,
    BackForward,
    Reload,
    FormResubmission,
    Other,
};

enum class HttpMethod { Get, Post, Other };

// What the engine says about a navigation when it asks whether it may start.
struct NavigationStart {
    std::string address;
    NavigationCause cause { NavigationCause::Other };
    HttpMethod method { HttpMethod::Get };
    bool user_gesture { false };
    // The server answered an earlier address with a redirect to this one.
    bool redirect { false };
    // A link the user dropped onto the page; the engine gives it no gesture.
    bool dropped_link { false };
};

// The user asked for this address: a click on a link, a form sent with GET,
// or a dropped link. A form POST is not among them, since the browser could
// not send it again; nor is a script's navigation, even from a click,
// since that is how sign-in buttons start their flows.
bool user_asked_for(NavigationStart const& start);

enum class Verdict {
    // The engine goes on as it would without us.
    Show,
    // The system's handler opens the address (the default browser for web
    // addresses); the view stays where it is.
    HandOn,
    // Nobody opens it; one line on standard error names its scheme.
    Refuse,
};

// A navigation about to start in some frame of the view. Web addresses go
// on: whether they are diverted is decided on the main frame's response,
// since only there does the engine say which frame loads.
Verdict judge_navigation_action(NavigationStart const& start);

// A request for a new window (a target=_blank link, window.open, the context
// menu's item). The program has one window: web addresses open in the
// default browser, and only when the user asked.
Verdict judge_new_window(NavigationStart const& start);

struct MainFrameResponse {
    // The address whose response has come.
    std::string address;
    // The navigation to that address as the engine asked about it; unknown
    // when it asked about none.
    std::optional<NavigationStart> navigation;
    // The address of the page the view shows now.
    std::string shown_address;
};

// The main frame's response to a web address. It is handed on when the user
// asked for this very address (not a redirect to it) and it belongs to
// another site than the application's and than the one on screen. So a
// sign-in that the application's link starts, and that redirects out and
// back, stays in the view; and so does a link to another site that
// redirects, since the engine does not say which click a redirect follows.
Verdict judge_main_frame_response(MainFrameResponse const& response, permissions::OriginRules const& rules);

// A navigation of the main frame, decided as it starts, for an engine that
// says there already that the main frame navigates: the action's verdict,
// and for a web address the response's, with the page on screen at
// `shown_address`.
Verdict judge_main_frame_start(NavigationStart const& start, std::string_view shown_address,
    permissions::OriginRules const& rules);

// Whether the view shows a page that is not the application's own, for the
// bar that offers the way back.
bool shows_other_site(std::string_view shown_address, permissions::OriginRules const& rules);

// The name of the site at `address` that the user reads: its host (with a
// port that is not the default), or the scheme alone for other addresses.
std::string site_name(std::string_view address);

}
