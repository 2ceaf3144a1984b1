#include "shell/win32/win32_words.h"

#include "catalogs/catalog_languages.h"
#include "catalogs/catalog_search.h"
#include "platform/fatal_exit.h"
#include "platform/user_language_windows.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <windows.h>

namespace tallygrove::shell {
namespace {

constexpr char text_domain[] = "tallygrove";

std::filesystem::path program_folder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return std::filesystem::path(path).parent_path();
        }
        path.resize(path.size() * 2);
    }
}

std::optional<catalogs::MessageCatalog> load_catalog()
{
    char const* variable = std::getenv("LANGUAGE");
    auto system = user_interface_language();
    auto languages = catalogs::preferred_languages(
        variable != nullptr ? std::optional<std::string_view>(variable) : std::nullopt,
        system ? std::optional<std::string_view>(*system) : std::nullopt);
    auto search = catalogs::find_catalog(program_folder() / "locale", text_domain, languages);
    for (auto const& skipped : search.skipped)
        report_failure("a catalog of our words could not be read", skipped.message);
    if (!search.found)
        return std::nullopt;
    return std::move(search.found->catalog);
}

catalogs::MessageCatalog const* catalog()
{
    // Read on first use, on whichever thread asks first; never changed after.
    static std::optional<catalogs::MessageCatalog> const loaded = load_catalog();
    return loaded ? &*loaded : nullptr;
}

}

char const* tr(char const* english)
{
    auto const* found = catalog();
    return found != nullptr ? found->translate(english) : english;
}

std::string fill_in(std::string_view pattern, std::string_view text)
{
    for (std::string_view marker : { std::string_view("%1$s"), std::string_view("%s") }) {
        if (auto at = pattern.find(marker); at != std::string_view::npos)
            return std::string(pattern.substr(0, at)).append(text).append(pattern.substr(at + marker.size()));
    }
    return std::string(pattern);
}

}
