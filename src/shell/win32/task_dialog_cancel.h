#pragma once

// Wine 8's task dialog ignores the cancel command that Escape sends when its
// only button is OK, even with TDF_ALLOW_DIALOG_CANCELLATION; Windows
// dismisses it. This turns that command into a press of OK, which ends the
// dialog the same way. It can go once Wine dismisses such a dialog on Escape.

#include <windows.h>

namespace tallygrove::shell {

// Call from the dialog's TDN_CREATED notification.
void let_cancel_dismiss(HWND task_dialog);

}
