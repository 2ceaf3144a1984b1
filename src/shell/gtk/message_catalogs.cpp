#include "shell/gtk/message_catalogs.h"

#include "shell/translation.h"

#include <libintl.h>
#include <system_error>

#ifndef TALLYGROVE_INSTALLED_LOCALE_DIR
#    error "TALLYGROVE_INSTALLED_LOCALE_DIR must be defined by the build"
#endif

namespace tallygrove::shell {

std::optional<std::filesystem::path> message_catalog_folder()
{
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    auto folder = executable.parent_path();
    // A plain file of that name may stand beside an installed program (/usr/bin/locale).
    if (std::filesystem::is_directory(folder / "locale", error))
        return folder / "locale";
    // TALLYGROVE_INSTALLED_LOCALE_DIR is relative to the installed executable's folder.
    return (folder / TALLYGROVE_INSTALLED_LOCALE_DIR).lexically_normal();
}

void use_message_catalogs()
{
    // Without a folder the words stay English, which is no reason to stop.
    if (auto folder = message_catalog_folder())
        bindtextdomain(text_domain, folder->c_str());
    bind_textdomain_codeset(text_domain, "UTF-8");
    textdomain(text_domain);
}

}
