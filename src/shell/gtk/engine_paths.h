#pragma once

#include <filesystem>
#include <optional>

namespace tallygrove::shell {

// The folder of the engine's helper programs, beside its library.
std::filesystem::path engine_helper_folder(std::filesystem::path const& engine_library_file);

// Our engine module: beside the executable in a build tree, in the library
// folder of an installed tree.
std::optional<std::filesystem::path> engine_module_path();

// Our web-process extension's folder, beside the engine module. The engine
// loads every module in it into each web process.
std::filesystem::path web_extension_folder(std::filesystem::path const& engine_module);

}
