#pragma once

// Wine 8's task dialog ignores the cancel command that Escape sends unless
// it has a Cancel button, even with TDF_ALLOW_DIALOG_CANCELLATION; Windows
// cancels it. Its close box is honoured, so this turns Escape's command into
// the close box's message, which ends the dialog as Windows' Escape does.
// It can go once Wine cancels such a dialog on Escape.

#include <windows.h>

namespace tallygrove::shell {

// Call from the dialog's TDN_CREATED notification; the dialog must allow
// cancellation (TDF_ALLOW_DIALOG_CANCELLATION).
void let_cancel_dismiss(HWND task_dialog);

}
