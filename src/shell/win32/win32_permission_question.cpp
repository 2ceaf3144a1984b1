#include "shell/win32/win32_permission_question.h"

#include "platform/windows_text.h"
#include "shell/permission_words.h"
#include "shell/translation.h"
#include "shell/win32/task_dialog_cancel.h"
#include "shell/win32/win32_mnemonic.h"

#include <commctrl.h>

namespace tallygrove::shell {
namespace {

using site_permissions::Answer;

constexpr int refuse_button = 100;
constexpr int allow_button = 101;

HRESULT CALLBACK on_question_notification(HWND dialog, UINT notification, WPARAM, LPARAM, LONG_PTR data)
{
    if (notification == TDN_CREATED)
        let_cancel_dismiss(dialog);
    auto* shown = reinterpret_cast<PermissionQuestionWindow*>(data);
    if (shown == nullptr)
        return S_OK;
    if (notification == TDN_CREATED)
        shown->dialog = dialog;
    else if (notification == TDN_DESTROYED)
        shown->dialog = nullptr;
    return S_OK;
}

}

std::optional<Answer> ask_permission(HWND owner, std::string const& application,
    std::vector<site_permissions::SitePermission> const& permissions, PermissionQuestionWindow* shown)
{
    auto title = wide_from_utf8(permission_question_title(application));
    auto question = wide_from_utf8(permission_question(application, permissions));
    /* TRANSLATORS: %s is the application's name; "Site Permissions…" is the item of the window menu (the menu
       of the window's title bar, Alt+Space) that lists the remembered answers. */
    auto note = wide_from_utf8(fill_in(tr("%s will remember your answer. You can change it later under "
                                          "\u201cSite Permissions\u2026\u201d in the window menu."),
        application));
    auto allow = win32_label(tr("_Allow"));
    auto refuse = win32_label(tr("_Don\u2019t Allow"));
    // Windows puts the button that goes ahead first.
    TASKDIALOG_BUTTON buttons[] = { { allow_button, allow.c_str() }, { refuse_button, refuse.c_str() } };

    TASKDIALOGCONFIG config {};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    config.hInstance = GetModuleHandleW(nullptr);
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.pszWindowTitle = title.c_str();
    config.pszMainInstruction = question.c_str();
    config.pszContent = note.c_str();
    config.cButtons = static_cast<UINT>(std::size(buttons));
    config.pButtons = buttons;
    // Enter alone never grants anything.
    config.nDefaultButton = refuse_button;
    config.pfCallback = on_question_notification;
    config.lpCallbackData = reinterpret_cast<LONG_PTR>(shown);
    int pressed = 0;
    if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr)))
        return std::nullopt;
    if (pressed == allow_button)
        return Answer::Allow;
    if (pressed == refuse_button)
        return Answer::Deny;
    return std::nullopt;
}

void withdraw_permission_question(PermissionQuestionWindow& shown)
{
    // The task dialog is a dialog: ending it ends its modal loop with "cancel".
    if (shown.dialog != nullptr)
        EndDialog(shown.dialog, IDCANCEL);
}

}
