#include "shell/permission_words.h"

#include "shell/translation.h"

#include <algorithm>

namespace tallygrove::shell {
namespace {

using site_permissions::SitePermission;

bool has(std::vector<SitePermission> const& permissions, SitePermission wanted)
{
    return std::find(permissions.begin(), permissions.end(), wanted) != permissions.end();
}

}

std::string permission_question(std::string const& application, std::vector<SitePermission> const& permissions)
{
    bool camera = has(permissions, SitePermission::Camera);
    bool microphone = has(permissions, SitePermission::Microphone);
    /* TRANSLATORS: %s is the application's name. */
    if (camera && microphone)
        return fill_in(tr("Allow %s to use your camera and microphone?"), application);
    if (camera)
        return fill_in(tr("Allow %s to use your camera?"), application);
    if (microphone)
        return fill_in(tr("Allow %s to use your microphone?"), application);
    return fill_in(tr("Allow %s to show notifications?"), application);
}

std::string permission_question_title(std::string const& application)
{
    /* TRANSLATORS: the title of the permission question; %s is the application's name. */
    return fill_in(tr("Permission for %s"), application);
}

char const* permission_label(SitePermission permission)
{
    switch (permission) {
    case SitePermission::Notifications:
        return tr("Notifications");
    case SitePermission::Camera:
        return tr("Camera");
    case SitePermission::Microphone:
        return tr("Microphone");
    }
    return "";
}

std::string permission_switch_name(SitePermission permission, std::string const& origin)
{
    /* TRANSLATORS: %1$s is what a page may use (Notifications, Camera), %2$s the page's origin. */
    return fill_in(tr("Allow %1$s for %2$s"), permission_label(permission), origin);
}

}
