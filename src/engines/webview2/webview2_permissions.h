#pragma once

// The WebView2 view's answers to its pages' permission requests, by the
// same rules and in the same file as on Linux (src/site_permissions/): while
// the application's own page asks for notifications, the camera or the
// microphone, the user is asked once, in a question of ours, and the answer
// is remembered; everything else is refused without a question. The
// remembered answers are seen and changed through the window menu's "Site
// Permissions…".
//
// Unlike WebKit, the engine names the origin that asks (a frame's own, for
// a frame), so a request is the application's only when both the page that
// asks and the page on screen are. Every request is settled by us, and the
// engine keeps none of our answers: each request of the page comes to us,
// so a changed or forgotten answer holds from the page's next request on.

#include "permissions/request_origin.h"
#include "engines/webview2/webview2_sdk.h"
#include "shell/win32/win32_permission_question.h"
#include "shell/win32/win32_window_menu_entry.h"
#include "site_permissions/site_permission_memory.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace tallygrove::shell {

struct WebView2PermissionsSetup {
    permissions::OriginRules origins;
    std::string application_name;
    // Shared with the view, which keeps it across new environments.
    std::shared_ptr<site_permissions::SitePermissionMemory> memory;
};

class WebView2Permissions {
public:
    // `parent` is the toplevel: the question's owner and the window menu's.
    [[nodiscard]] static Result<std::unique_ptr<WebView2Permissions>> attach(HWND parent,
        ComPtr<ICoreWebView2> webview, WebView2PermissionsSetup setup);
    // Refuses what is still waiting for an answer, and takes the question away.
    ~WebView2Permissions();
    WebView2Permissions(WebView2Permissions const&) = delete;
    WebView2Permissions& operator=(WebView2Permissions const&) = delete;

private:
    struct Waiting {
        ComPtr<ICoreWebView2PermissionRequestedEventArgs> request;
        ComPtr<ICoreWebView2Deferral> deferral;
        site_permissions::RequestKind kind;
        // The origin that asked, serialised.
        std::string origin;
    };

    WebView2Permissions(HWND parent, ComPtr<ICoreWebView2> webview, WebView2PermissionsSetup setup);
    Result<void> connect();
    HRESULT permission_requested(ICoreWebView2PermissionRequestedEventArgs* arguments);
    permissions::OriginKind asking_origin_kind(permissions::RequestOrigin const& asking) const;
    void ask_soon();
    void ask_waiting();
    void show_answers();
    static LRESULT CALLBACK toplevel_message(HWND window, UINT message, WPARAM w, LPARAM l, UINT_PTR,
        DWORD_PTR self);

    HWND m_parent;
    ComPtr<ICoreWebView2> m_webview;
    WebView2PermissionsSetup m_setup;
    EventRegistrationToken m_requested_token {};
    // The first one is the question on screen while one is.
    std::deque<Waiting> m_waiting;
    bool m_asking { false };
    bool m_showing_answers { false };
    // Shared with the caller of the question, which outlives this object
    // when the view goes while the question is up.
    std::shared_ptr<PermissionQuestionWindow> m_question { std::make_shared<PermissionQuestionWindow>() };
    std::optional<WindowMenuEntry> m_menu_entry;
    // The handlers and the dialogs' callers hold this weakly: once the view
    // is gone they do nothing.
    std::shared_ptr<WebView2Permissions*> m_self { std::make_shared<WebView2Permissions*>(this) };
};

}
