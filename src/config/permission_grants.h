#pragma once

// The grants a program can be built with. The program itself is built with
// the empty grant; a test program is built with the permissive one, so that
// the tests can watch a granted operation travel the whole bridge.

#include "permissions/permission_grant.h"

#include <array>
#include <string_view>

namespace tallygrove {

enum class GrantKind {
    // Nothing allowed, nothing denied, no scopes, no application manifest.
    Empty,
    // Every operation of the namespaces "window" and "window-state", from the
    // program's own origin, in every window and view. For test builds only.
    Permissive,
};

// The full names the permissive grant allows.
inline constexpr std::array<std::string_view, 6> permissive_grant_operations {
    "plugin:window|set_title",
    "plugin:window|start_dragging",
    "plugin:window|internal_toggle_maximize",
    "plugin:window-state|save_window_state",
    "plugin:window-state|restore_state",
    "plugin:window-state|filename",
};

permissions::PermissionGrant permission_grant_for(GrantKind kind);

}
