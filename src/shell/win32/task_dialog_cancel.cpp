#include "shell/win32/task_dialog_cancel.h"

#include <commctrl.h>

namespace tallygrove::shell {
namespace {

constexpr UINT_PTR subclass_id = 1;

LRESULT CALLBACK on_dialog_message(HWND dialog, UINT message, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR)
{
    // Escape reaches the dialog as the cancel command, with no button behind
    // it. The close box dismisses it under Wine too.
    if (message == WM_COMMAND && LOWORD(w) == IDCANCEL && l == 0) {
        PostMessageW(dialog, WM_CLOSE, 0, 0);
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
