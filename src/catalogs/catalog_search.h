#pragma once

// Finding the catalog for the user's languages in the program's catalog
// folder, laid out as gettext lays it out: LANG/LC_MESSAGES/DOMAIN.mo.

#include "base/result.h"
#include "catalogs/message_catalog.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallygrove::catalogs {

struct FoundCatalog {
    std::string name; // the catalog's language as its folder names it: "fr"
    MessageCatalog catalog;
};

struct CatalogSearch {
    std::optional<FoundCatalog> found; // nothing: the words stay English
    std::vector<Error> skipped; // catalogs that stood there but could not be read
};

// Larger than any catalog of ours can grow; a bigger file is refused unread.
inline constexpr std::size_t catalog_size_limit = 4 * 1024 * 1024;

// The catalog file of one language's name.
std::filesystem::path catalog_path(std::filesystem::path const& folder, std::string_view domain,
    std::string_view name);

// Tries the user's languages in order, each by its names from the most
// specific; the first catalog that reads wins. English, the words' own
// language, ends the search with no catalog. A catalog that cannot be read
// is skipped, with the reason kept for a report.
CatalogSearch find_catalog(std::filesystem::path const& folder, std::string_view domain,
    std::vector<std::string> const& languages);

}
