#pragma once

// Handing an address or a file to the system on Windows: the user's default
// browser for web addresses, the mail or telephone program for mailto: and
// tel:, through the shell's "open" verb for the address's scheme; a
// downloaded file to its own program or to Explorer; never a command line
// of ours.

#include "navigation/navigation_reports.h"

#include <filesystem>
#include <string>

namespace tallygrove::shell {

// Opens `address` with the system's handler for its scheme, in a normal
// window. Only web, mailto: and tel: addresses are handed on; anything else
// is refused with its line. A failure is reported by its scheme alone.
void hand_to_system(std::string const& address);

// Opens `file` with the program the user has for its type (the shell's
// default verb). A failure is reported on standard error.
void open_with_its_program(std::filesystem::path const& file);

// Shows `file` in its folder, selected, in Explorer; where that cannot be
// done, opens the folder. Runs on a thread of its own, with COM of its own:
// Explorer may take seconds to answer, and the window must not wait.
void show_in_its_folder(std::filesystem::path const& file);

}
