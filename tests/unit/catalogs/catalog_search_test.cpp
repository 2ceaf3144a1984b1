// Finding the catalog for the user's languages in a catalog folder: the
// program's own from the build tree, and made-up folders with damaged ones.

#include "catalogs/catalog_search.h"

#include "catalog_bytes.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

using namespace tallygrove::catalogs;
using namespace tallygrove::catalogs::testing;
using tallygrove::placement::testing::TemporaryFolder;
using tallygrove::placement::testing::write_file;

namespace {

constexpr char domain[] = "tallygrove";

void put_catalog(std::filesystem::path const& folder, std::string const& name, std::string const& bytes)
{
    auto path = catalog_path(folder, domain, name);
    std::filesystem::create_directories(path.parent_path());
    write_file(path, bytes);
}

// The language of the catalog found, "" for none.
std::string found_name(CatalogSearch const& search)
{
    return search.found ? search.found->name : "";
}

}

TEST(CatalogSearch, FindsTheProgramsOwnCatalogsForTheUsersLanguages)
{
    struct Case {
        std::vector<std::string> languages;
        char const* found;
        char const* camera;
    };
    Case const cases[] = {
        { { "fr-CA" }, "fr", "Caméra" },
        { { "fr_FR.UTF-8" }, "fr", "Caméra" },
        { { "de-AT", "fr" }, "de", "Kamera" },
        { { "it", "pt-BR", "de" }, "de", "Kamera" },
        // English first: our words as written, whatever follows.
        { { "en-US", "fr" }, "", "Camera" },
        { { "it", "en", "de" }, "", "Camera" },
        { { "it" }, "", "Camera" },
        { {}, "", "Camera" },
    };
    for (auto const& [languages, found, camera] : cases) {
        SCOPED_TRACE(languages.empty() ? std::string("(none)") : languages.front());
        auto search = find_catalog(COMPILED_CATALOG_FOLDER, domain, languages);
        EXPECT_EQ(found_name(search), found);
        EXPECT_TRUE(search.skipped.empty());
        EXPECT_STREQ(search.found ? search.found->catalog.translate("Camera") : "Camera", camera);
    }
}

TEST(CatalogSearch, TakesTheRegionsCatalogBeforeTheLanguagesOwn)
{
    TemporaryFolder folder;
    put_catalog(folder.path(), "fr", catalog_bytes(small_catalog()));
    put_catalog(folder.path(), "fr_CA", catalog_bytes({ { { "", utf8_header }, { "Camera", "Caméra (CA)" } } }));
    auto canadian = find_catalog(folder.path(), domain, { "fr-CA" });
    EXPECT_EQ(found_name(canadian), "fr_CA");
    auto belgian = find_catalog(folder.path(), domain, { "fr-BE" });
    EXPECT_EQ(found_name(belgian), "fr");
}

TEST(CatalogSearch, SkipsACatalogThatCannotBeReadAndSaysWhy)
{
    TemporaryFolder folder;
    auto good = catalog_bytes(small_catalog());
    put_catalog(folder.path(), "de", good.substr(0, good.size() - 3));
    put_catalog(folder.path(), "fr", good);
    // A folder where the German region's catalog should be.
    std::filesystem::create_directories(catalog_path(folder.path(), domain, "de_AT"));

    auto search = find_catalog(folder.path(), domain, { "de-AT", "fr" });
    EXPECT_EQ(found_name(search), "fr");
    ASSERT_EQ(search.skipped.size(), 2u);
    EXPECT_EQ(search.skipped[0].message, "the catalog de_AT cannot be read");
    EXPECT_EQ(search.skipped[1].message, "the catalog de is damaged: a string of the translation table lies outside the file");

    auto nothing = find_catalog(folder.path(), domain, { "de" });
    EXPECT_EQ(found_name(nothing), "");
    EXPECT_EQ(nothing.skipped.size(), 1u);
}

TEST(CatalogSearch, RefusesACatalogLargerThanTheLimitUnread)
{
    TemporaryFolder folder;
    auto layout = small_catalog();
    layout.entries.emplace_back("Padding", std::string(catalog_size_limit, 'x'));
    put_catalog(folder.path(), "fr", catalog_bytes(layout));
    auto search = find_catalog(folder.path(), domain, { "fr" });
    EXPECT_FALSE(search.found.has_value());
    ASSERT_EQ(search.skipped.size(), 1u);
    EXPECT_EQ(search.skipped[0].message, "the catalog fr cannot be read");
}
