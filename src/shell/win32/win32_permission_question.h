#pragma once

// The question a user is asked when the application's page wants a
// capability of the engine's, on Windows: a task dialog of ours over the
// window, with the same words as on Linux. Enter alone refuses; closing the
// dialog (Escape, the close box) answers nothing, so the request is refused
// this time and asked again next time.

#include "site_permissions/site_permission_rules.h"

#include <optional>
#include <string>
#include <vector>
#include <windows.h>

namespace tallygrove::shell {

// The dialog while it shows, so that its asker can take it away.
struct PermissionQuestionWindow {
    HWND dialog { nullptr };
};

// Shows the question over `owner` and returns once it is answered or
// closed; empty when closed without an answer. It runs a modal loop, so it
// must never be called from inside an engine's event handler. `shown`, when
// given, holds the dialog's window while it is up.
std::optional<site_permissions::Answer> ask_permission(HWND owner, std::string const& application,
    std::vector<site_permissions::SitePermission> const& permissions, PermissionQuestionWindow* shown = nullptr);

// Takes a question that is up away unanswered, as closing it would.
void withdraw_permission_question(PermissionQuestionWindow& shown);

}
