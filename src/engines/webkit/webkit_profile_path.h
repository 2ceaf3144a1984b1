#pragma once

// Workaround: WebKitGTK's web-process sandbox bind-mounts folders inside the
// profile folder, and when something other than a folder stands at the
// profile path the web process cannot start and the engine aborts the whole
// program (SIGTRAP). The view is refused with an error instead, which ends
// start-up with a report. Can go when the engine reports that failure itself.

#include "base/result.h"

#include <filesystem>

namespace tallygrove::shell {

[[nodiscard]] Result<void> check_profile_path_usable(std::filesystem::path const& folder);

}
