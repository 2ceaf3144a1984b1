#include "shell/gtk/engine_paths.h"

#include <system_error>

#ifndef TALLYGROVE_ENGINE_MODULE_NAME
#    error "TALLYGROVE_ENGINE_MODULE_NAME must be defined by the build"
#endif
#ifndef TALLYGROVE_INSTALLED_MODULE_DIR
#    error "TALLYGROVE_INSTALLED_MODULE_DIR must be defined by the build"
#endif

namespace tallygrove::shell {

std::filesystem::path engine_helper_folder(std::filesystem::path const& engine_library_file)
{
    return engine_library_file.parent_path() / "webkit2gtk-4.1";
}

std::optional<std::filesystem::path> engine_module_path()
{
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    auto folder = executable.parent_path();
    auto beside = folder / TALLYGROVE_ENGINE_MODULE_NAME;
    if (std::filesystem::exists(beside, error))
        return beside;
    // TALLYGROVE_INSTALLED_MODULE_DIR is relative to the installed executable's folder.
    return (folder / TALLYGROVE_INSTALLED_MODULE_DIR / TALLYGROVE_ENGINE_MODULE_NAME).lexically_normal();
}

std::filesystem::path web_extension_folder(std::filesystem::path const& engine_module)
{
    return engine_module.parent_path() / "web-extension";
}

}
