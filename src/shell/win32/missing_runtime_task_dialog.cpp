#include "shell/win32/missing_runtime_task_dialog.h"

#include "shell/win32/task_dialog_cancel.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windows.h>

namespace tallygrove::shell {
namespace {

HRESULT CALLBACK on_dialog_notification(HWND dialog, UINT notification, WPARAM, LPARAM data, LONG_PTR)
{
    switch (notification) {
    case TDN_CREATED:
        let_cancel_dismiss(dialog);
        return S_OK;
    case TDN_HYPERLINK_CLICKED:
        // The system's handler for web addresses, in a normal window; the
        // dialog stays open until the user dismisses it.
        ShellExecuteW(nullptr, L"open", reinterpret_cast<wchar_t const*>(data), nullptr, nullptr, SW_SHOWNORMAL);
        return S_OK;
    default:
        return S_OK;
    }
}

}

std::wstring missing_runtime_content()
{
    std::wstring address = webview2_download_address;
    return L"Could not find the WebView2 Runtime.\n\n"
           L"Make sure it is installed or download it from <a href=\""
        + address + L"\">" + address + L"</a>\n\n"
        + L"You may have it installed on another user account, but it is not available for this one.";
}

void show_missing_runtime_task_dialog()
{
    auto content = missing_runtime_content();
    TASKDIALOGCONFIG config {};
    config.cbSize = sizeof config;
    config.hwndParent = nullptr;
    config.hInstance = GetModuleHandleW(nullptr);
    config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    config.pszWindowTitle = L"Error";
    config.pszMainIcon = TD_ERROR_ICON;
    config.pszMainInstruction = nullptr;
    config.pszContent = content.c_str();
    config.pfCallback = on_dialog_notification;
    int pressed = 0;
    // Whatever the outcome, the program goes on to end: there is nothing
    // else to tell the user if even the dialog cannot be shown.
    TaskDialogIndirect(&config, &pressed, nullptr, nullptr);
}

}
