#pragma once

// The program keeps its text in UTF-8; Win32's wide-character calls take
// UTF-16. These convert at the boundary and describe system errors.

#include <string>
#include <string_view>
#include <windows.h>

namespace tallygrove::shell {

std::wstring wide_text(std::string_view utf8);
std::string utf8_text(std::wstring_view wide);

// The system's description of `code` (GetLastError's value), followed by the
// code itself, since Wine and stripped systems sometimes have no message.
std::string system_error_text(DWORD code);

// What `call` was doing and why it failed, from GetLastError().
std::string last_error_text(std::string_view call);

}
