#pragma once

// Where the WebView2 view's navigations may go, by the same rules as on
// Linux (navigation/navigation_rules.h): a link the user follows to another site
// goes to the default browser and the view stays; redirects and scripts stay
// in the view, with the bar that offers the way back; new windows go to the
// browser, never to a second view; mailto: and tel: open only from the
// user's gesture; other schemes nowhere.
//
// Unlike WebKit, the engine says at NavigationStarting that the main frame
// navigates, and whether the user started it, so the decision is taken
// there, before anything is asked of the other site.

#include "permissions/request_origin.h"
#include "engines/webview2/webview2_sdk.h"
#include "shell/win32/win32_other_site_bar.h"

#include <memory>
#include <string>

namespace tallygrove::shell {

struct WebView2NavigationSetup {
    // Where "Back to ..." takes the view.
    std::string start_address;
    permissions::OriginRules origins;
    std::string application_name;
    // The bar came or went: the view's bounds are set anew.
    std::function<void()> layout_changed;
    // The address a page of ours on screen stands for (a failure page), or
    // nothing: the view then counts as showing that address.
    std::function<std::string()> stand_in_address {};
};

class WebView2Navigation {
public:
    // `parent` is the toplevel that holds the view and the bar.
    [[nodiscard]] static Result<std::unique_ptr<WebView2Navigation>> attach(HWND parent,
        ComPtr<ICoreWebView2> webview, WebView2NavigationSetup setup);
    ~WebView2Navigation();
    WebView2Navigation(WebView2Navigation const&) = delete;
    WebView2Navigation& operator=(WebView2Navigation const&) = delete;

    // Places the bar in `client` while it shows; what is left is the view's.
    RECT place(RECT const& client) { return m_bar.place(client); }

private:
    WebView2Navigation(HWND parent, ComPtr<ICoreWebView2> webview, WebView2NavigationSetup setup);
    Result<void> connect();
    HRESULT navigation_starting(ICoreWebView2NavigationStartingEventArgs* arguments);
    HRESULT new_window_requested(ICoreWebView2NewWindowRequestedEventArgs* arguments);
    HRESULT source_changed();

    ComPtr<ICoreWebView2> m_webview;
    WebView2NavigationSetup m_setup;
    Win32OtherSiteBar m_bar;
    std::string m_shown_address;
    EventRegistrationToken m_starting_token {};
    EventRegistrationToken m_new_window_token {};
    EventRegistrationToken m_source_token {};
    // The handlers hold this weakly: once the view is gone they do nothing.
    std::shared_ptr<WebView2Navigation*> m_self { std::make_shared<WebView2Navigation*>(this) };
};

}
