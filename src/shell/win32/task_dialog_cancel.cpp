#include "shell/win32/task_dialog_cancel.h"

#include <commctrl.h>

namespace tallygrove::shell {
namespace {

constexpr UINT_PTR subclass_id = 1;

LRESULT CALLBACK on_dialog_message(HWND dialog, UINT message, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR)
{
    // Escape reaches the dialog as the cancel command. The close box already
    // dismisses it under Wine too, so it is left alone.
    if (message == WM_COMMAND && LOWORD(w) == IDCANCEL) {
        PostMessageW(dialog, TDM_CLICK_BUTTON, IDOK, 0);
        return 0;
    }
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(dialog, on_dialog_message, subclass_id);
    return DefSubclassProc(dialog, message, w, l);
}

}

void let_cancel_dismiss(HWND task_dialog)
{
    SetWindowSubclass(task_dialog, on_dialog_message, subclass_id, 0);
}

}
