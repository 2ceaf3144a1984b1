/*
 * Finds the grant entries that admit a request by filtering one operation's entries on origin,
 * window label and view label. A name that is denied or has no allowed entries ends the lookup
 * with an empty result.
 */
#include "permissions/grant_check.h"

namespace tallygrove::permissions {
namespace {

bool admits_origin(OriginContext const& context, RequestOrigin const& origin)
{
    if (context.kind != origin.kind)
        return false;
    // The kinds are equal here, so an Own entry passes whatever its address pattern holds.
    return context.kind == OriginKind::Own || matches_pattern(context.address_pattern, origin.address);
}

bool admits(GrantEntry const& entry, RequestOrigin const& origin, std::string_view window_label,
    std::string_view view_label)
{
    return admits_origin(entry.origin, origin) && matches_any_pattern(entry.window_patterns, window_label)
        && matches_any_pattern(entry.view_patterns, view_label);
}

}

GrantCheck::GrantCheck(PermissionGrant grant)
    : m_grant(std::move(grant))
{
}

std::vector<GrantEntry> GrantCheck::lookup(std::string_view name, RequestOrigin const& origin,
    std::string_view window_label, std::string_view view_label) const
{
    std::lock_guard guard(m_grant_lock);
    // A denial wins over every allowance, whichever origin or window the
    // denied entries name.
    if (m_grant.denied_operations.contains(name))
        return {};
    auto const allowed = m_grant.allowed_operations.find(name);
    if (allowed == m_grant.allowed_operations.end())
        return {};
    // Holds copies, so the result does not depend on the lock once the lookup returns.
    std::vector<GrantEntry> admitting;
    for (auto const& entry : allowed->second) {
        if (admits(entry, origin, window_label, view_label))
            admitting.push_back(entry);
    }
    return admitting;
}

PermissionGrant const& GrantCheck::grant() const
{
    // Takes no lock: the reference relies on m_grant staying unchanged, and it must not outlive
    // this object.
    return m_grant;
}

}
