#include "engines/webkit/webkit_permission_requests.h"

#include "platform/fatal_exit.h"
#include "glib/glib_callback_guard.h"
#include "shell/translation.h"

namespace tallygrove::shell {
namespace {

using site_permissions::Answer;
using site_permissions::RequestKind;
using site_permissions::SitePermission;
using site_permissions::Verdict;

constexpr char memory_key[] = "tallygrove-site-permissions";

RequestKind kind_of(WebKitPermissionRequest* request)
{
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request))
        return RequestKind::Notifications;
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        // Sharing the screen is not something the application asks for.
        if (webkit_user_media_permission_is_for_display_device(media))
            return RequestKind::Other;
        bool audio = webkit_user_media_permission_is_for_audio_device(media);
        bool video = webkit_user_media_permission_is_for_video_device(media);
        if (audio && video)
            return RequestKind::CameraAndMicrophone;
        if (video)
            return RequestKind::Camera;
        if (audio)
            return RequestKind::Microphone;
        return RequestKind::Other;
    }
    if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request))
        return RequestKind::DeviceInfo;
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request))
        return RequestKind::Location;
    if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request))
        return RequestKind::PointerLock;
    return RequestKind::Other;
}

void settle(WebKitPermissionRequest* request, Answer answer)
{
    if (answer == Answer::Allow)
        webkit_permission_request_allow(request);
    else
        webkit_permission_request_deny(request);
}

WebKitPermissionState engine_state(site_permissions::PermissionState state)
{
    switch (state) {
    case site_permissions::PermissionState::Granted:
        return WEBKIT_PERMISSION_STATE_GRANTED;
    case site_permissions::PermissionState::Denied:
        return WEBKIT_PERMISSION_STATE_DENIED;
    case site_permissions::PermissionState::Prompt:
        break;
    }
    return WEBKIT_PERMISSION_STATE_PROMPT;
}

struct OriginListFree {
    void operator()(GList* list) const { g_list_free_full(list, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref)); }
};
using OriginList = std::unique_ptr<GList, OriginListFree>;

void on_initialize_notification_permissions(WebKitWebContext* context, gpointer data)
{
    guard_callback("telling the engine which sites may notify", [&] {
        auto const& memory = *static_cast<site_permissions::SitePermissionMemory const*>(data);
        GList* allowed = nullptr;
        GList* refused = nullptr;
        for (auto const& [origin, answers] : memory.all()) {
            auto found = answers.find(SitePermission::Notifications);
            if (found == answers.end())
                continue;
            auto* security_origin = webkit_security_origin_new_for_uri(origin.c_str());
            if (found->second == Answer::Allow)
                allowed = g_list_prepend(allowed, security_origin);
            else
                refused = g_list_prepend(refused, security_origin);
        }
        OriginList allowed_list(allowed);
        OriginList refused_list(refused);
        webkit_web_context_initialize_notification_permissions(context, allowed, refused);
    });
}

}

void attach_site_permission_memory(WebKitWebContext* context, std::optional<std::filesystem::path> file)
{
    auto* memory = new site_permissions::SitePermissionMemory(std::move(file));
    if (memory->found_damaged())
        report_failure("the remembered permission answers are damaged", "every question is asked again");
    g_object_set_data_full(G_OBJECT(context), memory_key, memory,
        [](gpointer data) { delete static_cast<site_permissions::SitePermissionMemory*>(data); });
    // The memory lives as long as the context, and so does the handler.
    g_signal_connect(context, "initialize-notification-permissions",
        G_CALLBACK(on_initialize_notification_permissions), memory);
}

site_permissions::SitePermissionMemory& site_permission_memory_of(WebKitWebContext* context)
{
    auto* memory = g_object_get_data(G_OBJECT(context), memory_key);
    if (memory == nullptr) {
        attach_site_permission_memory(context, std::nullopt);
        memory = g_object_get_data(G_OBJECT(context), memory_key);
    }
    return *static_cast<site_permissions::SitePermissionMemory*>(memory);
}

WebKitPermissionRequests::WebKitPermissionRequests(WebKitWebView* view, permissions::OriginRules rules,
    std::string application_name, site_permissions::SitePermissionMemory& memory)
    : m_view(view)
    , m_rules(std::move(rules))
    , m_application_name(std::move(application_name))
    , m_memory(memory)
{
    m_handlers = {
        g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), this),
        g_signal_connect(view, "query-permission-state", G_CALLBACK(on_query_permission_state), this),
        g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), this),
    };
    m_show_answers = adopt(g_simple_action_new("site-permissions", nullptr));
    g_signal_connect(m_show_answers.get(), "activate", G_CALLBACK(on_show_answers), this);
}

gboolean WebKitPermissionRequests::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
    WebKitHitTestResult*, gpointer data)
{
    guard_callback("offering the remembered permission answers", [&] {
        auto& self = *static_cast<WebKitPermissionRequests*>(data);
        webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
        webkit_context_menu_append(menu, webkit_context_menu_item_new_from_gaction(
                                             G_ACTION(self.m_show_answers.get()), tr("Site Permissions\u2026"), nullptr));
    });
    return FALSE;
}

void WebKitPermissionRequests::on_show_answers(GSimpleAction*, GVariant*, gpointer data)
{
    // The menu still holds the pointer and the keyboard while its item is
    // activated; the dialog comes once it has gone.
    auto& self = *static_cast<WebKitPermissionRequests*>(data);
    if (self.m_show_answers_idle == 0)
        self.m_show_answers_idle = g_idle_add(on_show_answers_idle, data);
}

gboolean WebKitPermissionRequests::on_show_answers_idle(gpointer data)
{
    guard_callback("showing the remembered permission answers", [&] {
        auto& self = *static_cast<WebKitPermissionRequests*>(data);
        self.m_show_answers_idle = 0;
        if (self.m_answers_dialog && self.m_answers_dialog->is_open()) {
            self.m_answers_dialog->present();
            return;
        }
        self.m_answers_dialog = std::make_unique<SitePermissionsDialog>(GTK_WIDGET(self.m_view), self.m_memory);
    });
    return G_SOURCE_REMOVE;
}

WebKitPermissionRequests::~WebKitPermissionRequests()
{
    for (auto handler : m_handlers) {
        if (g_signal_handler_is_connected(m_view, handler))
            g_signal_handler_disconnect(m_view, handler);
    }
    m_dialog.reset();
    if (m_show_answers_idle != 0)
        g_source_remove(m_show_answers_idle);
    m_answers_dialog.reset();
    g_signal_handlers_disconnect_by_data(m_show_answers.get(), this);
    for (auto& waiting : m_waiting)
        webkit_permission_request_deny(waiting.request.get());
}

permissions::RequestOrigin WebKitPermissionRequests::shown_origin() const
{
    char const* address = webkit_web_view_get_uri(m_view);
    return permissions::classify_origin(address != nullptr ? address : "", m_rules);
}

gboolean WebKitPermissionRequests::on_permission_request(WebKitWebView*, WebKitPermissionRequest* request,
    gpointer data)
{
    auto* self = static_cast<WebKitPermissionRequests*>(data);
    bool handled = false;
    guard_callback("answering a permission request", [&] {
        self->handle(request);
        handled = true;
    });
    if (!handled)
        webkit_permission_request_deny(request);
    // Every request is ours, so that none meets the engine's own defaults.
    return TRUE;
}

void WebKitPermissionRequests::handle(WebKitPermissionRequest* request)
{
    auto kind = kind_of(request);
    auto origin = shown_origin();
    auto verdict = site_permissions::judge_request(kind, origin.kind, m_memory.answers_for(origin.address));
    switch (verdict) {
    case Verdict::Allow:
        webkit_permission_request_allow(request);
        return;
    case Verdict::Deny:
        webkit_permission_request_deny(request);
        return;
    case Verdict::Ask:
        m_waiting.push_back({ retain(request), kind, origin.address });
        if (!m_dialog)
            ask_next();
        return;
    }
}

void WebKitPermissionRequests::ask_next()
{
    // An earlier answer may have settled what was asked meanwhile: asked once
    // means asked once.
    while (!m_waiting.empty()) {
        auto& first = m_waiting.front();
        auto verdict = site_permissions::judge_request(first.kind, permissions::OriginKind::Own,
            m_memory.answers_for(first.origin));
        if (verdict == Verdict::Ask)
            break;
        settle(first.request.get(), verdict == Verdict::Allow ? Answer::Allow : Answer::Deny);
        m_waiting.pop_front();
    }
    if (m_waiting.empty())
        return;
    m_dialog = std::make_unique<PermissionDialog>(GTK_WIDGET(m_view), m_application_name,
        site_permissions::permissions_of(m_waiting.front().kind),
        [this](std::optional<Answer> answer) { answered(answer); });
}

void WebKitPermissionRequests::answered(std::optional<Answer> answer)
{
    auto waiting = std::move(m_waiting.front());
    m_waiting.pop_front();
    if (answer) {
        auto remembered = m_memory.remember(waiting.origin, site_permissions::permissions_of(waiting.kind), *answer);
        if (!remembered)
            report_failure("cannot remember the answer to a permission request", remembered.error().message);
    }
    settle(waiting.request.get(), answer.value_or(Answer::Deny));
    m_dialog.reset();
    ask_next();
}

gboolean WebKitPermissionRequests::on_query_permission_state(WebKitWebView*, WebKitPermissionStateQuery* query,
    gpointer data)
{
    gboolean handled = FALSE;
    guard_callback("answering a permission query", [&] {
        auto& self = *static_cast<WebKitPermissionRequests*>(data);
        auto* security_origin = webkit_permission_state_query_get_security_origin(query);
        GCharHandle address(security_origin != nullptr ? webkit_security_origin_to_string(security_origin) : nullptr);
        auto origin = permissions::classify_origin(address ? address.get() : "", self.m_rules);
        auto state = site_permissions::state_for_query(webkit_permission_state_query_get_name(query), origin.kind,
            self.m_memory.answers_for(origin.address));
        if (!state)
            return;
        webkit_permission_state_query_finish(query, engine_state(*state));
        handled = TRUE;
    });
    return handled;
}

}
