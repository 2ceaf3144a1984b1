#pragma once

// The user's remembered answers to the pages' permission questions, shown
// so that they can be changed, on Windows: a small modal dialog with one row
// for each answer, a check box that allows or refuses, and "Forget", after
// which the page's next request asks again. Reached from the window menu
// ("Site Permissions…"), which the permission question names.

#include "site_permissions/site_permission_memory.h"

#include <windows.h>

namespace tallygrove::shell {

// Shows the dialog over `owner` and returns once the user has closed it.
// Every change is kept at once. It runs a modal loop, so it must never be
// called from inside an engine's event handler.
void show_site_permissions(HWND owner, site_permissions::SitePermissionMemory& memory);

}
