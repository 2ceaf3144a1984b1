// What a page suggests never becomes a path, a hidden file or a name too
// long to store; numbered names keep the extension where a user looks for it.

#include "downloads/download_name.h"

#include <gtest/gtest.h>

using namespace tallygrove::downloads;

namespace {

struct NameCase {
    char const* what;
    std::string suggested;
    std::string expected;
};

class SafeDownloadName : public ::testing::TestWithParam<NameCase> { };

TEST_P(SafeDownloadName, IsOnePlainVisibleName)
{
    EXPECT_EQ(safe_download_name(GetParam().suggested), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Suggestions, SafeDownloadName,
    ::testing::Values(
        NameCase { "plain", "report.pdf", "report.pdf" },
        NameCase { "keeps inner spaces and dots", "Q3 report v1.2.pdf", "Q3 report v1.2.pdf" },
        NameCase { "a path keeps its last part", "../../.bashrc/evil.sh", "evil.sh" },
        NameCase { "absolute path", "/etc/passwd", "passwd" },
        NameCase { "backslash path", "C:\\Users\\me\\notes.txt", "notes.txt" },
        NameCase { "hidden file shown", ".profile", "profile" },
        NameCase { "dot-dot alone", "..", "download" },
        NameCase { "empty", "", "download" },
        NameCase { "spaces and dots only", " . . ", "download" },
        NameCase { "a trailing slash leaves nothing", "folder/", "download" },
        NameCase { "trailing dots and spaces", "invoice.pdf. . ", "invoice.pdf" },
        NameCase { "control characters dropped", std::string("bad\nname\t\x7f.txt"), "badname.txt" },
        NameCase { "NUL dropped", std::string("a\0b.txt", 7), "ab.txt" },
        NameCase { "UTF-8 kept", "Bericht \u00fcber M\u00e4rz.csv", "Bericht \u00fcber M\u00e4rz.csv" }),
    [](auto const& info) {
        std::string name;
        for (char c : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

class SafeWindowsDownloadName : public ::testing::TestWithParam<NameCase> { };

TEST_P(SafeWindowsDownloadName, IsOneNameWindowsStoresAsAFile)
{
    EXPECT_EQ(safe_windows_download_name(GetParam().suggested), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Suggestions, SafeWindowsDownloadName,
    ::testing::Values(
        NameCase { "plain", "report.pdf", "report.pdf" },
        NameCase { "the plain rules first", "C:\\Users\\me\\.notes.txt. ", "notes.txt" },
        NameCase { "a colon would name a stream", "report.pdf:hidden", "report.pdf_hidden" },
        NameCase { "every refused character", "a<b>c\"d|e?f*g.txt", "a_b_c_d_e_f_g.txt" },
        NameCase { "a device", "CON", "_CON" },
        NameCase { "a device in any case, with an extension", "nul.tar.gz", "_nul.tar.gz" },
        NameCase { "a numbered port", "Com7.log", "_Com7.log" },
        NameCase { "a printer port before spaces", "LPT1 .txt", "_LPT1 .txt" },
        NameCase { "a console", "conout$", "_conout$" },
        NameCase { "a device's name inside another", "CONTRACT.pdf", "CONTRACT.pdf" },
        NameCase { "no port zero", "COM0.txt", "COM0.txt" },
        NameCase { "a device later in the name", "my.CON", "my.CON" },
        NameCase { "UTF-8 kept", "Bericht \u00fcber M\u00e4rz.csv", "Bericht \u00fcber M\u00e4rz.csv" }),
    [](auto const& info) {
        std::string name;
        for (char c : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(SafeDownloadName, LongNamesKeepTheirExtensionAndRoomForANumber)
{
    auto name = safe_download_name(std::string(400, 'x') + ".tar.gz");
    EXPECT_LE(name.size() + name_reserve, longest_file_name);
    EXPECT_TRUE(name.ends_with("x.tar.gz")) << name;
}

TEST(SafeDownloadName, IsNeverCutInsideACharacter)
{
    // Two-byte characters, so that the limit falls inside one whichever way it lands.
    std::string stem;
    for (int i = 0; i < 300; ++i)
        stem += "\u00e9";
    for (std::string const& extension : { std::string(".txt"), std::string(".text") }) {
        auto name = safe_download_name(stem + extension);
        ASSERT_TRUE(name.ends_with(extension));
        auto kept = name.substr(0, name.size() - extension.size());
        EXPECT_EQ(kept.size() % 2, 0U) << extension;
        EXPECT_LE(name.size() + name_reserve, longest_file_name);
    }
}

TEST(SafeDownloadName, AnOverlongExtensionIsNotKeptAtTheStemsCost)
{
    auto name = safe_download_name("a." + std::string(300, 'e'));
    EXPECT_LE(name.size() + name_reserve, longest_file_name);
    EXPECT_TRUE(name.starts_with("a.e")) << name;
}

struct NumberCase {
    std::string name;
    unsigned attempt;
    std::string expected;
};

class NumberedName : public ::testing::TestWithParam<NumberCase> { };

TEST_P(NumberedName, PutsTheNumberBeforeTheExtension)
{
    EXPECT_EQ(numbered_name(GetParam().name, GetParam().attempt), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Names, NumberedName,
    ::testing::Values(
        NumberCase { "report.pdf", 0, "report.pdf" },
        NumberCase { "report.pdf", 1, "report (1).pdf" },
        NumberCase { "report.pdf", 12, "report (12).pdf" },
        NumberCase { "README", 2, "README (2)" },
        NumberCase { "v1.2.zip", 1, "v1.2 (1).zip" },
        NumberCase { "data.tar.gz", 1, "data (1).tar.gz" },
        NumberCase { "data.tar", 1, "data (1).tar" },
        NumberCase { "profile.", 1, "profile (1)." }));

}
