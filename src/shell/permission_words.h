#pragma once

// The words of the permission question and of the list of remembered
// answers, the same on every platform: each backend lays them out in its own
// dialogs, and the catalogs translate them once.

#include "site_permissions/site_permission_rules.h"

#include <string>
#include <vector>

namespace tallygrove::shell {

// The question's words, for `application` wanting `permissions`.
std::string permission_question(std::string const& application,
    std::vector<site_permissions::SitePermission> const& permissions);

// The question's title.
std::string permission_question_title(std::string const& application);

// What a page may use, as the list of remembered answers names it.
char const* permission_label(site_permissions::SitePermission permission);

// The name of the control that allows or refuses `permission` for `origin`.
std::string permission_switch_name(site_permissions::SitePermission permission, std::string const& origin);

}
