#pragma once

// What becomes of a page's request for a capability of the engine's (to show
// notifications, to use the camera or microphone, to know the location, to
// lock the pointer). Only the application's own pages are ever asked about,
// and only for what a user can sensibly weigh; everything else is refused
// without a question. The engine names no origin for a request: the rules
// go by the origin of the page the view shows.

#include "permissions/permission_grant.h"

#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace tallygrove::site_permissions {

// What the user is asked about, and what an answer is remembered for.
enum class SitePermission {
    Notifications,
    Camera,
    Microphone,
};

enum class Answer { Allow, Deny };

using RememberedAnswers = std::map<SitePermission, Answer>;

// What a page asks the engine for.
enum class RequestKind {
    Notifications,
    Camera,
    Microphone,
    CameraAndMicrophone,
    // The names of the media devices, which comes with a camera or
    // microphone request.
    DeviceInfo,
    Location,
    PointerLock,
    // Anything else: screen capture, storage access, media keys, ...
    Other,
};

enum class Verdict { Allow, Deny, Ask };

// The permissions a request of this kind is about; empty for the kinds the
// user is never asked about.
std::vector<SitePermission> permissions_of(RequestKind kind);

// `remembered` holds the answers given for the origin the view shows.
Verdict judge_request(RequestKind kind, permissions::OriginKind shown, RememberedAnswers const& remembered);

// What a page that asks about a permission's state (the Permissions API,
// Notification.permission) is told.
enum class PermissionState { Granted, Denied, Prompt };

// `name` is the Permissions API's name ("notifications", "camera", ...).
// Empty for names these rules do not cover, which keep the engine's answer.
std::optional<PermissionState> state_for_query(std::string_view name, permissions::OriginKind origin,
    RememberedAnswers const& remembered);

// The names in the remembered-answers file.
std::string_view name_of(SitePermission permission);
std::optional<SitePermission> permission_named(std::string_view name);

}
