#pragma once

// Texts for the errors of Windows calls, in the same shape as the Linux
// layer's: what failed, then the system's own words and the code.

#include "base/result.h"

#include <string>

namespace tallygrove {

// The system's message for `code` (a GetLastError() or HRESULT value),
// followed by "(os error N)".
std::string windows_error_text(unsigned long code);

// An Error for the call that just failed: reads GetLastError() first.
Error last_windows_error(std::string const& what);

// An Error for a COM call that answered `code` (an HRESULT):
// "<call> failed: <system text> (0x8007...)".
Error com_error(std::string const& call, long code);

}
