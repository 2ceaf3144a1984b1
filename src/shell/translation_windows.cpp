#include "shell/translation.h"

#include "catalogs/catalog_languages.h"
#include "catalogs/catalog_search.h"
#include "platform/fatal_exit.h"
#include "platform/user_language_windows.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <windows.h>

namespace tallygrove::shell {
namespace {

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

// The catalog beside the program (locale\LANG\LC_MESSAGES\tallygrove.mo)
// for the user's languages: LANGUAGE when set, else Windows' own.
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

std::string fill_in_texts(char const* pattern, std::vector<std::string> const& texts)
{
    // The C runtime's printf here knows no positional forms, so the two
    // forms a pattern may hold are filled in by hand: %s takes the next
    // text, %N$s the Nth; %% is a percent sign.
    std::string filled;
    std::size_t next = 0;
    for (char const* at = pattern; *at != '\0'; ++at) {
        if (*at != '%') {
            filled += *at;
            continue;
        }
        if (at[1] == '%') {
            filled += '%';
            ++at;
            continue;
        }
        std::size_t index = next;
        char const* end = at + 1;
        if (std::isdigit(static_cast<unsigned char>(*end))) {
            std::size_t number = 0;
            while (std::isdigit(static_cast<unsigned char>(*end)))
                number = number * 10 + static_cast<std::size_t>(*end++ - '0');
            if (*end == '$' && number > 0) {
                index = number - 1;
                ++end;
            } else {
                end = at + 1;
            }
        }
        if (*end != 's') {
            filled += *at;
            continue;
        }
        if (index < texts.size())
            filled += texts[index];
        if (end == at + 1)
            ++next;
        at = end;
    }
    return filled;
}

}
