// The catalog reader against our real catalogs, checked entry by entry
// against Python's own reader of the same files, and against hostile files:
// every one is refused whole, with the reason.

#include "catalogs/message_catalog.h"

#include "catalog_bytes.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>


using namespace tallygrove::catalogs;
using namespace tallygrove::catalogs::testing;
using tallygrove::placement::testing::read_file;

namespace {

std::string compiled_catalog(std::string const& language)
{
    return read_file(std::filesystem::path(COMPILED_CATALOG_FOLDER) / language / "LC_MESSAGES" / "tallygrove.mo");
}

std::string with_word(std::string bytes, std::size_t at, std::uint32_t value)
{
    put_word(bytes, at, value, ByteOrder::Little);
    return bytes;
}

// Every translation row points at the first word's long translation: a
// small file that would have the reader copy and check it many times over.
std::string rows_sharing_one_string()
{
    CatalogLayout layout { { { "", utf8_header }, { "A", std::string(200, 'x') } } };
    for (char name = 'B'; name <= 'H'; ++name)
        layout.entries.emplace_back(std::string(1, name), "y");
    auto bytes = catalog_bytes(layout);
    std::size_t const translation_rows = 28 + 8 * layout.entries.size();
    for (std::size_t row = 2; row < layout.entries.size(); ++row)
        bytes.replace(translation_rows + 8 * row, 8, bytes, translation_rows + 8, 8);
    return bytes;
}

}

TEST(MessageCatalog, ReadsEveryEntryOfOurCatalogsAsPythonsReaderDoes)
{
    for (std::string language : { "fr", "de" }) {
        SCOPED_TRACE(language);
        auto bytes = compiled_catalog(language);
        ASSERT_FALSE(bytes.empty());
        auto expected = nlohmann::json::parse(
            read_file(std::filesystem::path(CATALOG_REFERENCE_FOLDER) / (language + ".json")));
        ASSERT_GT(expected.size(), 20u);
        auto catalog = MessageCatalog::read(bytes);
        ASSERT_TRUE(catalog.ok()) << catalog.error().message;
        EXPECT_EQ(catalog.value().size(), expected.size());
        for (auto const& [english, words] : expected.items()) {
            auto found = catalog.value().find(english);
            ASSERT_TRUE(found.has_value()) << english;
            EXPECT_EQ(*found, words.get<std::string>()) << english;
        }
    }
}

TEST(MessageCatalog, GivesOurWordsInFrenchAndGerman)
{
    struct Case {
        char const* language;
        char const* english;
        char const* words;
    };
    Case const cases[] = {
        { "fr", "Camera", "Caméra" },
        { "fr", "Back to %s", "Retour à %s" },
        { "fr", "Downloading “%1$s”…", "Téléchargement de «\u00a0%1$s\u00a0»…" },
        { "de", "Camera", "Kamera" },
        { "de", "Allow %1$s for %2$s", "%1$s für %2$s erlauben" },
        { "de", "Downloading “%1$s”…", "„%1$s“ wird heruntergeladen …" },
    };
    for (auto const& [language, english, words] : cases) {
        SCOPED_TRACE(std::string(language) + ": " + english);
        auto catalog = MessageCatalog::read(compiled_catalog(language));
        ASSERT_TRUE(catalog.ok()) << catalog.error().message;
        EXPECT_STREQ(catalog.value().translate(english), words);
    }
}

TEST(MessageCatalog, LeavesWordsWithoutATranslationInEnglish)
{
    auto catalog = MessageCatalog::read(compiled_catalog("fr"));
    ASSERT_TRUE(catalog.ok()) << catalog.error().message;
    char const english[] = "No such words in any catalog";
    EXPECT_FALSE(catalog.value().find(english).has_value());
    // The very text given comes back, as gettext's does.
    EXPECT_EQ(catalog.value().translate(english), english);
    // The header is not a translation of the empty text.
    EXPECT_FALSE(catalog.value().find("").has_value());
}

TEST(MessageCatalog, ReadsBothByteOrdersAndBothRevisionsAlike)
{
    for (auto order : { ByteOrder::Little, ByteOrder::Big }) {
        for (std::uint32_t revision : { 0u, 1u, 0x10001u }) {
            SCOPED_TRACE(std::to_string(static_cast<int>(order)) + " revision " + std::to_string(revision));
            auto layout = small_catalog(order);
            layout.revision = revision;
            auto catalog = MessageCatalog::read(catalog_bytes(layout));
            ASSERT_TRUE(catalog.ok()) << catalog.error().message;
            EXPECT_EQ(catalog.value().size(), 2u);
            EXPECT_EQ(catalog.value().find("Camera"), "Caméra");
            EXPECT_EQ(catalog.value().find("Back to %s"), "Retour à %s");
        }
    }
}

TEST(MessageCatalog, KeepsTheSingularOfPluralFormsAndSkipsEmptyTranslations)
{
    CatalogLayout layout { { { "", "Project-Id-Version: x\ncontent-type: text/plain; CHARSET=utf-8\n" },
        { std::string("One file\0%d files", 17), std::string("Un fichier\0%d fichiers", 23) },
        { "Untranslated", "" } } };
    auto catalog = MessageCatalog::read(catalog_bytes(layout));
    ASSERT_TRUE(catalog.ok()) << catalog.error().message;
    EXPECT_EQ(catalog.value().find("One file"), "Un fichier");
    EXPECT_FALSE(catalog.value().find("Untranslated").has_value());
    EXPECT_EQ(catalog.value().size(), 1u);
}

TEST(MessageCatalog, RefusesHostileCatalogsWhole)
{
    auto valid = catalog_bytes(small_catalog());
    // Where the first original's row (length, offset) and the first string stand.
    std::size_t const first_row = 28;
    std::size_t const translation_rows = 28 + 8 * 3;
    auto big_endian = catalog_bytes(small_catalog(ByteOrder::Big));
    auto without_nul = valid;
    without_nul[valid.size() - 1] = 'x';

    struct Case {
        char const* what;
        std::string bytes;
        char const* reason;
    };
    Case const cases[] = {
        { "empty", "", "shorter than a catalog's header" },
        { "a header cut short", valid.substr(0, 27), "shorter than a catalog's header" },
        { "wrong magic", with_word(valid, 0, 0x950412df), "wrong magic number" },
        { "text instead", "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n", "wrong magic" },
        { "unknown major revision", with_word(valid, 4, 0x20000), "revision 2 is unknown" },
        { "count beyond the file", with_word(valid, 8, 0xffffffff), "more entries than the file" },
        { "count a little too large", with_word(valid, 8, 4), "" },
        { "originals table outside", with_word(valid, 12, 0xfffffff0), "original table runs past" },
        { "translations table outside", with_word(valid, 16, static_cast<std::uint32_t>(valid.size()) - 4),
            "translation table runs past" },
        { "string offset outside", with_word(valid, first_row + 4, 0xffffff00), "lies outside the file" },
        { "string offset at the end", with_word(valid, first_row + 4, static_cast<std::uint32_t>(valid.size())),
            "lies outside the file" },
        { "string length outside", with_word(valid, first_row, 0xffffffff), "lies outside the file" },
        { "translation length outside", with_word(valid, translation_rows + 8, 0x7fffffff), "lies outside" },
        { "a string without its NUL", without_nul, "no closing NUL" },
        { "rows that share one string", rows_sharing_one_string(), "strings overlap" },
        { "the other byte order's magic with this order's numbers",
            with_word(big_endian, 0, 0x950412de), "" },
        { "no header", catalog_bytes({ { { "Camera", "Caméra" } } }), "no header entry" },
        { "a header without a charset", catalog_bytes({ { { "", "Content-Type: text/plain\n" } } }), "no header entry" },
        { "Latin-1",
            catalog_bytes({ { { "", "Content-Type: text/plain; charset=ISO-8859-1\n" }, { "Camera", "Cam\xe9ra" } } }),
            "not UTF-8" },
        { "Latin-1 words only in the header",
            catalog_bytes({ { { "", "Content-Type: text/plain; charset=ISO-8859-1\n" }, { "Camera", "Kamera" } } }),
            "charset is \"iso-8859-1\", not UTF-8" },
        { "a UTF-8 header over Latin-1 words", catalog_bytes({ { { "", utf8_header }, { "Camera", "Cam\xe9ra" } } }),
            "not UTF-8" },
        { "an overlong encoding", catalog_bytes({ { { "", utf8_header }, { "Slash", "\xc0\xaf" } } }), "not UTF-8" },
    };
    for (auto const& [what, bytes, reason] : cases) {
        SCOPED_TRACE(what);
        auto catalog = MessageCatalog::read(bytes);
        ASSERT_FALSE(catalog.ok());
        EXPECT_NE(catalog.error().message.find(reason), std::string::npos) << catalog.error().message;
    }
}

TEST(MessageCatalog, RefusesEveryTruncationOfOurCatalogs)
{
    for (std::string language : { "fr", "de" }) {
        SCOPED_TRACE(language);
        auto bytes = compiled_catalog(language);
        ASSERT_TRUE(MessageCatalog::read(bytes).ok());
        // msgfmt puts the strings last, and every string ends with its NUL:
        // whatever is cut off, something the tables point at goes.
        for (std::size_t length = 0; length < bytes.size(); ++length)
            ASSERT_FALSE(MessageCatalog::read(std::string_view(bytes).substr(0, length)).ok()) << length;
    }
}
