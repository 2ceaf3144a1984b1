#pragma once

// Windows speaks UTF-16; the program keeps its texts in UTF-8.

#include <filesystem>
#include <string>
#include <string_view>

namespace tallygrove {

// Text that is not well-formed comes out with U+FFFD in place of each bad part.
std::wstring wide_from_utf8(std::string_view text);
std::string utf8_from_wide(std::wstring_view text);

// A path as UTF-8, for messages: path::string() would go through the ANSI
// code page, which cannot hold every name.
std::string utf8_path(std::filesystem::path const& path);

}
