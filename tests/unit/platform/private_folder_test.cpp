#include "platform/private_folder.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

using tallygrove::create_private_folders;

namespace {

// The umask under which users' folders come out readable by everyone.
class UnderUmask022 : public testing::Test {
protected:
    void SetUp() override
    {
        m_previous = umask(022);
        std::string pattern = (std::filesystem::temp_directory_path() / "private-folder-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        // A folder of the user's own, made as the umask says.
        std::filesystem::permissions(m_root, std::filesystem::perms(0755));
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
        umask(m_previous);
    }

    static unsigned mode_of(std::filesystem::path const& path)
    {
        struct stat info {};
        EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    }

    std::filesystem::path m_root;
    mode_t m_previous { 0 };
};

}

TEST_F(UnderUmask022, CreatesTheFolderAndItsMissingParentsForTheUserOnly)
{
    auto folder = m_root / "a" / "b" / "profile";
    EXPECT_FALSE(create_private_folders(folder));
    for (auto const& made : { m_root / "a", m_root / "a" / "b", folder })
        EXPECT_EQ(mode_of(made), 0700u) << made;
    // The folder that was there keeps its mode.
    EXPECT_EQ(mode_of(m_root), 0755u);
    // Control: the same umask gives a plainly made folder a mode others can read.
    std::filesystem::create_directory(m_root / "plain");
    EXPECT_EQ(mode_of(m_root / "plain"), 0755u);
}

TEST_F(UnderUmask022, LeavesExistingFoldersAsTheyAre)
{
    auto parent = m_root / "shared";
    std::filesystem::create_directory(parent);
    std::filesystem::permissions(parent, std::filesystem::perms(0751));
    auto folder = parent / "profile";
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms(0750));

    EXPECT_FALSE(create_private_folders(folder));
    EXPECT_EQ(mode_of(parent), 0751u);
    EXPECT_EQ(mode_of(folder), 0750u);

    // Only the missing part of a longer path is made private.
    EXPECT_FALSE(create_private_folders(folder / "inner"));
    EXPECT_EQ(mode_of(folder), 0750u);
    EXPECT_EQ(mode_of(folder / "inner"), 0700u);
}

TEST_F(UnderUmask022, FailsWhereAFileStandsInThePath)
{
    std::ofstream(m_root / "file") << "not a folder";
    auto error = create_private_folders(m_root / "file" / "profile");
    EXPECT_EQ(error, std::make_error_code(std::errc::not_a_directory)) << error.message();
    EXPECT_EQ(create_private_folders(m_root / "file"), std::make_error_code(std::errc::not_a_directory));
}
