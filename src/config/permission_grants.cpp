#include "config/permission_grants.h"

namespace tallygrove {

permissions::PermissionGrant permission_grant_for(GrantKind kind)
{
    permissions::PermissionGrant grant;
    if (kind == GrantKind::Empty)
        return grant;
    permissions::GrantEntry const own_pages_everywhere {
        .origin = { .kind = permissions::OriginKind::Own, .address_pattern = {} },
        .window_patterns = { "*" },
        .view_patterns = { "*" },
        .scope = std::nullopt,
    };
    for (auto const name : permissive_grant_operations)
        grant.allowed_operations.emplace(std::string(name), std::vector { own_pages_everywhere });
    return grant;
}

}
