#pragma once

// Per-user folders, the Linux counterparts of the local and roaming
// application-data folders: the XDG data folder holds what belongs to this
// machine (the engine's profile), the XDG config folder what would roam.

#include <filesystem>
#include <optional>
#include <string_view>

namespace tallygrove {

// $XDG_DATA_HOME, else ~/.local/share; empty when neither can be found.
std::optional<std::filesystem::path> local_data_folder();

// $XDG_CONFIG_HOME, else ~/.config; empty when neither can be found.
std::optional<std::filesystem::path> roaming_config_folder();

// The user's download folder as the desktop names it (XDG_DOWNLOAD_DIR in
// user-dirs.dirs), else ~/Downloads; empty when no home folder is known.
// It may not exist yet.
std::optional<std::filesystem::path> download_folder();

}
