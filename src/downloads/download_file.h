#pragma once

// A download's file in the user's download folder. Its bytes go to a
// temporary file of its own first, so that the final name only ever holds
// a whole download: the temporary file is given its final name when the
// download has finished, and a download that fails or is cancelled leaves
// nothing under a final name. A final name never replaces a file that is
// already there, whoever put it there and however late they did.

#include "base/result.h"

#include <filesystem>
#include <string_view>

namespace tallygrove::downloads {

// How many numbered names a download tries before it gives up.
inline constexpr unsigned most_name_attempts = 1000;

// Creates an empty file in `folder` that no one else uses, named after the
// download ("report.pdf.Ab12Cd.part"; on Linux private to the user until it
// is renamed), and returns its path. `name` must be a plain file name, in
// UTF-8.
[[nodiscard]] Result<std::filesystem::path> reserve_temporary_file(std::filesystem::path const& folder,
    std::string_view name);

// Gives the finished temporary file its final name in `folder`: `name`, or
// the first of its numbered forms that is free at that moment. Returns the
// final path. On failure the temporary file stays where it is; the caller
// removes it.
[[nodiscard]] Result<std::filesystem::path> move_into_place(std::filesystem::path const& temporary,
    std::filesystem::path const& folder, std::string_view name);

// Gives a finished file the mode a new file of the user's gets (0666 less
// the umask); the temporary file was private while it filled.
[[nodiscard]] Result<void> give_usual_mode(std::filesystem::path const& file);

}
