#pragma once

// The lookup that the page bridge runs for every request that needs a grant:
// which entries of the grant admit this operation, from this origin, for
// this window and view. The grant never changes once the check holds it;
// the lock still guards every lookup, so that a check shared between the
// loop thread and the shell's workers never depends on that.

#include "permissions/permission_grant.h"
#include "permissions/request_origin.h"

#include <mutex>
#include <string_view>
#include <vector>

namespace tallygrove::permissions {

class GrantCheck {
public:
    explicit GrantCheck(PermissionGrant grant);
    GrantCheck(GrantCheck const&) = delete;
    GrantCheck& operator=(GrantCheck const&) = delete;

    // The entries that admit the request; empty when the name is denied or
    // nothing admits it. An entry admits a request when its origin context
    // fits (an Own entry admits own requests; a Remote entry admits remote
    // requests whose address matches its pattern) and one of its window
    // patterns matches the window label and one of its view patterns the
    // view label.
    std::vector<GrantEntry> lookup(std::string_view name, RequestOrigin const& origin, std::string_view window_label,
        std::string_view view_label) const;

    // The grant as it was handed over; it is never changed afterwards.
    PermissionGrant const& grant() const;

private:
    mutable std::mutex m_grant_lock;
    PermissionGrant m_grant;
};

}
