#include "site_permissions/site_permission_rules.h"

namespace tallygrove::site_permissions {
namespace {

using permissions::OriginKind;

std::optional<Answer> remembered_for(SitePermission permission, RememberedAnswers const& remembered)
{
    auto found = remembered.find(permission);
    if (found == remembered.end())
        return std::nullopt;
    return found->second;
}

bool allowed(SitePermission permission, RememberedAnswers const& remembered)
{
    return remembered_for(permission, remembered) == Answer::Allow;
}

}

std::vector<SitePermission> permissions_of(RequestKind kind)
{
    switch (kind) {
    case RequestKind::Notifications:
        return { SitePermission::Notifications };
    case RequestKind::Camera:
        return { SitePermission::Camera };
    case RequestKind::Microphone:
        return { SitePermission::Microphone };
    case RequestKind::CameraAndMicrophone:
        return { SitePermission::Camera, SitePermission::Microphone };
    case RequestKind::DeviceInfo:
    case RequestKind::Location:
    case RequestKind::PointerLock:
    case RequestKind::Other:
        return {};
    }
    return {};
}

Verdict judge_request(RequestKind kind, OriginKind shown, RememberedAnswers const& remembered)
{
    // Another site in the view gets nothing, and the user is not troubled
    // with questions that a site they may not trust asks.
    if (shown != OriginKind::Own)
        return Verdict::Deny;
    switch (kind) {
    case RequestKind::PointerLock:
        // The application's own games and drawing tools may hold the pointer,
        // as they would in a browser; Escape still lets it go.
        return Verdict::Allow;
    case RequestKind::DeviceInfo:
        // Device names only help a page that may use a device.
        return allowed(SitePermission::Camera, remembered) || allowed(SitePermission::Microphone, remembered)
            ? Verdict::Allow
            : Verdict::Deny;
    case RequestKind::Location:
    case RequestKind::Other:
        return Verdict::Deny;
    case RequestKind::Notifications:
    case RequestKind::Camera:
    case RequestKind::Microphone:
    case RequestKind::CameraAndMicrophone:
        break;
    }
    // A request for several permissions is allowed only when each one is,
    // and refused as soon as one was refused.
    auto verdict = Verdict::Allow;
    for (auto permission : permissions_of(kind)) {
        auto answer = remembered_for(permission, remembered);
        if (answer == Answer::Deny)
            return Verdict::Deny;
        if (!answer)
            verdict = Verdict::Ask;
    }
    return verdict;
}

std::optional<PermissionState> state_for_query(std::string_view name, OriginKind origin,
    RememberedAnswers const& remembered)
{
    if (name == "geolocation")
        return PermissionState::Denied;
    auto permission = permission_named(name);
    if (!permission)
        return std::nullopt;
    if (origin != OriginKind::Own)
        return PermissionState::Denied;
    auto answer = remembered_for(*permission, remembered);
    if (!answer)
        return PermissionState::Prompt;
    return *answer == Answer::Allow ? PermissionState::Granted : PermissionState::Denied;
}

std::string_view name_of(SitePermission permission)
{
    switch (permission) {
    case SitePermission::Notifications:
        return "notifications";
    case SitePermission::Camera:
        return "camera";
    case SitePermission::Microphone:
        return "microphone";
    }
    return "";
}

std::optional<SitePermission> permission_named(std::string_view name)
{
    for (auto permission : { SitePermission::Notifications, SitePermission::Camera, SitePermission::Microphone }) {
        if (name == name_of(permission))
            return permission;
    }
    return std::nullopt;
}

}
