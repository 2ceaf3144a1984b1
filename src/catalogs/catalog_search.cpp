#include "catalogs/catalog_search.h"

#include "catalogs/catalog_languages.h"
#include "platform/regular_file_read.h"

#include <system_error>

namespace tallygrove::catalogs {

std::filesystem::path catalog_path(std::filesystem::path const& folder, std::string_view domain,
    std::string_view name)
{
    return folder / std::filesystem::path(std::string(name)) / "LC_MESSAGES"
        / std::filesystem::path(std::string(domain) + ".mo");
}

CatalogSearch find_catalog(std::filesystem::path const& folder, std::string_view domain,
    std::vector<std::string> const& languages)
{
    CatalogSearch search;
    for (auto const& language : languages) {
        if (is_source_language(language))
            return search;
        for (auto const& name : catalog_names_for(language)) {
            auto path = catalog_path(folder, domain, name);
            std::error_code error;
            if (!std::filesystem::exists(path, error))
                continue;
            auto bytes = read_regular_file(path, catalog_size_limit);
            if (!bytes) {
                search.skipped.push_back(make_error("the catalog " + name + " cannot be read"));
                continue;
            }
            auto catalog = MessageCatalog::read(*bytes);
            if (!catalog) {
                search.skipped.push_back(make_error("the catalog " + name + " is damaged: " + catalog.error().message));
                continue;
            }
            search.found = FoundCatalog { name, std::move(catalog).value() };
            return search;
        }
    }
    return search;
}

}
