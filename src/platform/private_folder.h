#pragma once

// Folders that hold one user's private data (the engine's profile: cookies,
// site storage) are made readable by that user only, whatever the umask.

#include <filesystem>
#include <system_error>

namespace tallygrove {

// Creates `folder` and every missing parent, with mode 0700 on Linux; on
// Windows they inherit the access list of the user's folder they are made
// in. Folders that exist already keep their mode: they are the user's, and
// so is their mode.
[[nodiscard]] std::error_code create_private_folders(std::filesystem::path const& folder);

}
