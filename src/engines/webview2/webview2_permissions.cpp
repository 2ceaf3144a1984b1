#include "engines/webview2/webview2_permissions.h"

#include "platform/fatal_exit.h"
#include "platform/windows_text.h"
#include "shell/translation.h"
#include "engines/webview2/webview2_com.h"
#include "shell/win32/win32_site_permissions_dialog.h"

#include <commctrl.h>

namespace tallygrove::shell {
namespace {

using permissions::OriginKind;
using site_permissions::Answer;
using site_permissions::RequestKind;
using site_permissions::Verdict;

constexpr UINT_PTR subclass_id = 0x7065; // "pe"
// The window menu's entry: a system command of ours, below Windows' own.
constexpr UINT show_answers_command = 0x0100;

// The questions wait for the engine's handler to return: the engine runs its
// handlers one at a time, and a modal loop inside one would hold it.
UINT ask_message()
{
    static UINT const message = RegisterWindowMessageW(L"TallygroveAskPermission");
    return message;
}

RequestKind kind_of(COREWEBVIEW2_PERMISSION_KIND kind)
{
    switch (kind) {
    case COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS:
        return RequestKind::Notifications;
    case COREWEBVIEW2_PERMISSION_KIND_CAMERA:
        return RequestKind::Camera;
    case COREWEBVIEW2_PERMISSION_KIND_MICROPHONE:
        return RequestKind::Microphone;
    case COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION:
        return RequestKind::Location;
    default:
        // Sensors, the clipboard, more downloads, files, fonts, MIDI, windows: nothing a user is asked about.
        return RequestKind::Other;
    }
}

void settle(ICoreWebView2PermissionRequestedEventArgs* request, Answer answer)
{
    request->put_State(answer == Answer::Allow ? COREWEBVIEW2_PERMISSION_STATE_ALLOW : COREWEBVIEW2_PERMISSION_STATE_DENY);
}

// The answer is ours alone: no other handler takes the request, and the
// engine keeps nothing of it beyond this request, so that a forgotten or
// changed answer is never overruled by the engine's memory.
void keep_from_engine(ICoreWebView2PermissionRequestedEventArgs* request)
{
    ComPtr<ICoreWebView2PermissionRequestedEventArgs2> second;
    if (SUCCEEDED(query_interface(request, IID_ICoreWebView2PermissionRequestedEventArgs2, second)))
        second->put_Handled(TRUE);
    ComPtr<ICoreWebView2PermissionRequestedEventArgs3> third;
    if (SUCCEEDED(query_interface(request, IID_ICoreWebView2PermissionRequestedEventArgs3, third))) {
        third->put_SavesInProfile(FALSE);
        return;
    }
    static bool reported = false;
    if (!std::exchange(reported, true))
        report_failure("the WebView2 Runtime is too old to keep permission answers out of its profile",
            "it remembers the answers given in this run too");
}

}

WebView2Permissions::WebView2Permissions(HWND parent, ComPtr<ICoreWebView2> webview, WebView2PermissionsSetup setup)
    : m_parent(parent)
    , m_webview(std::move(webview))
    , m_setup(std::move(setup))
{
}

Result<std::unique_ptr<WebView2Permissions>> WebView2Permissions::attach(HWND parent, ComPtr<ICoreWebView2> webview,
    WebView2PermissionsSetup setup)
{
    std::unique_ptr<WebView2Permissions> made(new WebView2Permissions(parent, std::move(webview), std::move(setup)));
    if (auto connected = made->connect(); !connected)
        return connected.error();
    return made;
}

Result<void> WebView2Permissions::connect()
{
    std::weak_ptr<WebView2Permissions*> weak = m_self;
    auto on_requested = make_handler<ICoreWebView2PermissionRequestedEventHandler,
        IID_ICoreWebView2PermissionRequestedEventHandler>(
        [weak](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* arguments) -> HRESULT {
            auto self = weak.lock();
            return self ? (*self)->permission_requested(arguments) : S_OK;
        });
    if (HRESULT added = m_webview->add_PermissionRequested(on_requested.Get(), &m_requested_token); FAILED(added))
        return com_error("ICoreWebView2::add_PermissionRequested", added);
    SetWindowSubclass(m_parent, toplevel_message, subclass_id, reinterpret_cast<DWORD_PTR>(this));
    m_menu_entry.emplace(m_parent, show_answers_command, wide_from_utf8(tr("Site Permissions\u2026")),
        [weak] {
            if (auto self = weak.lock())
                (*self)->show_answers();
        });
    return {};
}

WebView2Permissions::~WebView2Permissions()
{
    m_webview->remove_PermissionRequested(m_requested_token);
    RemoveWindowSubclass(m_parent, toplevel_message, subclass_id);
    withdraw_permission_question(*m_question);
    for (auto& waiting : m_waiting) {
        settle(waiting.request.Get(), Answer::Deny);
        waiting.deferral->Complete();
    }
}

OriginKind WebView2Permissions::asking_origin_kind(permissions::RequestOrigin const& asking) const
{
    LPWSTR source = nullptr;
    std::string shown = SUCCEEDED(m_webview->get_Source(&source)) ? take_engine_string(source) : std::string();
    // A frame of the application inside another site's page is that site's request.
    if (asking.kind != OriginKind::Own || permissions::classify_origin(shown, m_setup.origins).kind != OriginKind::Own)
        return OriginKind::Remote;
    return OriginKind::Own;
}

HRESULT WebView2Permissions::permission_requested(ICoreWebView2PermissionRequestedEventArgs* arguments)
{
    COREWEBVIEW2_PERMISSION_KIND engine_kind = COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION;
    arguments->get_PermissionKind(&engine_kind);
    LPWSTR uri = nullptr;
    auto asking = permissions::classify_origin(SUCCEEDED(arguments->get_Uri(&uri)) ? take_engine_string(uri) : "",
        m_setup.origins);
    // Before any deferral, as the engine reads these when the handler returns.
    keep_from_engine(arguments);
    auto kind = kind_of(engine_kind);
    auto verdict = site_permissions::judge_request(kind, asking_origin_kind(asking),
        m_setup.memory->answers_for(asking.address));
    if (verdict != Verdict::Ask) {
        settle(arguments, verdict == Verdict::Allow ? Answer::Allow : Answer::Deny);
        return S_OK;
    }
    ComPtr<ICoreWebView2Deferral> deferral;
    if (HRESULT deferred = arguments->GetDeferral(&deferral); FAILED(deferred)) {
        settle(arguments, Answer::Deny);
        return S_OK;
    }
    m_waiting.push_back({ ComPtr<ICoreWebView2PermissionRequestedEventArgs>(arguments), deferral, kind, asking.address });
    ask_soon();
    return S_OK;
}

void WebView2Permissions::ask_soon()
{
    if (!m_asking && !m_showing_answers)
        PostMessageW(m_parent, ask_message(), 0, 0);
}

void WebView2Permissions::ask_waiting()
{
    if (m_asking || m_showing_answers)
        return;
    std::weak_ptr<WebView2Permissions*> weak = m_self;
    // Held here: the view may go while the question is up.
    auto question = m_question;
    while (!m_waiting.empty()) {
        // An earlier answer may have settled what was asked meanwhile: asked once means asked once.
        auto const& first = m_waiting.front();
        auto verdict = site_permissions::judge_request(first.kind, OriginKind::Own,
            m_setup.memory->answers_for(first.origin));
        std::optional<Answer> answer;
        if (verdict == Verdict::Ask) {
            m_asking = true;
            answer = ask_permission(m_parent, m_setup.application_name, site_permissions::permissions_of(first.kind),
                question.get());
            if (weak.expired())
                return;
            m_asking = false;
        } else {
            answer = verdict == Verdict::Allow ? Answer::Allow : Answer::Deny;
        }
        auto waiting = std::move(m_waiting.front());
        m_waiting.pop_front();
        if (answer && verdict == Verdict::Ask) {
            auto remembered = m_setup.memory->remember(waiting.origin, site_permissions::permissions_of(waiting.kind),
                *answer);
            if (!remembered)
                report_failure("cannot remember the answer to a permission request", remembered.error().message);
        }
        // Closed without an answer: refused this time, asked again next time.
        settle(waiting.request.Get(), answer.value_or(Answer::Deny));
        waiting.deferral->Complete();
    }
}

void WebView2Permissions::show_answers()
{
    // One modal dialog over the window at a time: questions wait for the list.
    if (m_asking || m_showing_answers)
        return;
    std::weak_ptr<WebView2Permissions*> weak = m_self;
    auto memory = m_setup.memory;
    m_showing_answers = true;
    show_site_permissions(m_parent, *memory);
    if (weak.expired())
        return;
    m_showing_answers = false;
    if (!m_waiting.empty())
        ask_soon();
}

LRESULT CALLBACK WebView2Permissions::toplevel_message(HWND window, UINT message, WPARAM w, LPARAM l, UINT_PTR,
    DWORD_PTR data)
{
    if (message != ask_message())
        return DefSubclassProc(window, message, w, l);
    // A window procedure is a C boundary: nothing may unwind out of it.
    if (auto failure = run_guarded([&] { reinterpret_cast<WebView2Permissions*>(data)->ask_waiting(); }))
        run_guarded([&] { report_failure("asking a permission question failed", *failure); });
    return 0;
}

}
