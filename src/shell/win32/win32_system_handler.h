#pragma once

// Handing an address to the system on Windows: the user's default browser
// for web addresses, the mail or telephone program for mailto: and tel:,
// through the shell's "open" verb for the address's scheme, never a command
// line of ours.

#include "shell/navigation_reports.h"

#include <string>

namespace tallygrove::shell {

// Opens `address` with the system's handler for its scheme, in a normal
// window. Only web, mailto: and tel: addresses are handed on; anything else
// is refused with its line. A failure is reported by its scheme alone.
void hand_to_system(std::string const& address);

}
