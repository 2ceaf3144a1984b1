#pragma once

// The names a download gets in the user's download folder. A page suggests
// a name (from its link, its server's Content-Disposition header, or the
// address), and a page can put anything there: a path, a hidden-file dot,
// control characters, a name longer than the file system allows. What comes
// out is always one plain file name that the user can see.

#include <string>
#include <string_view>

namespace tallygrove::downloads {

// The longest name, in bytes, that the usual Linux file systems take.
inline constexpr std::size_t longest_file_name = 255;

// Room a numbered or temporary name needs beyond the plain one: " (999)"
// and ".XXXXXX.part".
inline constexpr std::size_t name_reserve = 20;

// A plain file name made from the suggestion: only its last path component,
// without control characters, without leading dots or spaces and trailing
// dots or spaces, cut (at a character boundary, keeping the extension) so
// that a numbered or temporary form still fits. Falls back to "download".
std::string safe_download_name(std::string_view suggested);

// The same name as Windows can hold it. Windows refuses < > : " / \ | ? *
// in a name, and a colon would name a hidden stream of another file: each
// becomes '_'. A name Windows keeps for a device (CON, NUL, COM1, LPT1, ...,
// with or without an extension) would open the device instead of a file: it
// gets a leading '_'.
std::string safe_windows_download_name(std::string_view suggested);

// The name a download tries when `attempt` earlier names were taken: the
// name itself first, then "report (1).pdf", "report (2).pdf", ... A double
// extension of an archive stays whole: "data (1).tar.gz".
std::string numbered_name(std::string_view name, unsigned attempt);

}
