#include "shell/win32/win32_system_handler.h"

#include "platform/windows_text.h"

// shellapi.h needs windows.h before it.
#include <windows.h>

#include <shellapi.h>

namespace tallygrove::shell {

void hand_to_system(std::string const& address)
{
    auto kind = address_kind(address);
    // ShellExecuteW would as readily start a program named by a file: address.
    if (kind != AddressKind::Web && kind != AddressKind::SystemHandled) {
        report_refusal(NavigationStart { .address = address });
        return;
    }
    auto wide = wide_from_utf8(address);
    auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr,
        SW_SHOWNORMAL));
    // Above 32 is success; below, one of the documented error codes.
    if (result <= 32)
        report_hand_on_failure(address, "ShellExecuteW answered " + std::to_string(result));
}

}
