#pragma once

// The dialog that tells the user the WebView2 Runtime is missing: a task
// dialog with no owner, titled "Error", with the error icon, no main
// instruction, one OK button and three paragraphs, the second ending with a
// link to Microsoft's download page. The link opens in the user's browser and
// the dialog stays; Escape and the close box dismiss it like OK.

#include <string>

namespace tallygrove::shell {

inline constexpr wchar_t webview2_download_address[] = L"https://developer.microsoft.com/en-us/microsoft-edge/webview2/";

// The dialog's content as the task dialog takes it, the link as an <a> element.
std::wstring missing_runtime_content();

// Shows the dialog and returns once the user has dismissed it. Loop thread.
void show_missing_runtime_task_dialog();

}
