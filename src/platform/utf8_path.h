#pragma once

// Paths to and from the UTF-8 text our configuration and messages use, on
// every platform: a path made from a plain string, or read back with
// string(), would go through Windows' ANSI code page instead.

#include <filesystem>
#include <string>

namespace tallygrove {

inline std::filesystem::path path_from_utf8(std::string const& text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8_of_path(std::filesystem::path const& path)
{
    auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

}
