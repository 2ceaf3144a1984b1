// The memory of answers: read once, rewritten whole with every answer, and
// a damaged file forgotten rather than trusted.

#include "site_permissions/site_permission_memory.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

using namespace tallygrove::site_permissions;
using namespace tallygrove::placement::testing;

namespace {

constexpr char own[] = "https://app.tallygrove.example";

TEST(SitePermissionMemory, AnswersSurviveANewMemoryOfTheSameFile)
{
    TemporaryFolder folder;
    auto file = folder.path() / site_permission_file_name;
    {
        SitePermissionMemory memory(file);
        EXPECT_TRUE(memory.answers_for(own).empty());
        ASSERT_TRUE(memory.remember(own, { SitePermission::Camera, SitePermission::Microphone }, Answer::Allow).ok());
        ASSERT_TRUE(memory.remember(own, { SitePermission::Microphone }, Answer::Deny).ok());
    }
    SitePermissionMemory again(file);
    EXPECT_FALSE(again.found_damaged());
    EXPECT_EQ(again.answers_for(own),
        (RememberedAnswers { { SitePermission::Camera, Answer::Allow }, { SitePermission::Microphone, Answer::Deny } }));
    EXPECT_TRUE(again.answers_for("https://other.example").empty());
    // Only the file itself: the whole-file writer left nothing beside it.
    EXPECT_EQ(names_in(folder.path()), std::set<std::string> { site_permission_file_name });
}

TEST(SitePermissionMemory, AForgottenAnswerIsGoneFromTheFileAndAnEmptyOriginWithIt)
{
    TemporaryFolder folder;
    auto file = folder.path() / site_permission_file_name;
    {
        SitePermissionMemory memory(file);
        ASSERT_TRUE(memory.remember(own, { SitePermission::Notifications, SitePermission::Camera }, Answer::Deny).ok());
        ASSERT_TRUE(memory.remember("https://b.example", { SitePermission::Camera }, Answer::Allow).ok());
        ASSERT_TRUE(memory.forget(own, SitePermission::Notifications).ok());
        // Forgetting what was never answered changes nothing.
        ASSERT_TRUE(memory.forget(own, SitePermission::Microphone).ok());
        ASSERT_TRUE(memory.forget("https://never.example", SitePermission::Camera).ok());
        ASSERT_TRUE(memory.forget("https://b.example", SitePermission::Camera).ok());
        EXPECT_EQ(memory.all().count("https://b.example"), 0u);
    }
    SitePermissionMemory again(file);
    EXPECT_EQ(again.all(), (AnswersByOrigin { { own, { { SitePermission::Camera, Answer::Deny } } } }));
}

TEST(SitePermissionMemory, ADamagedFileMeansAskingAgainAndIsReplacedByTheNextAnswer)
{
    TemporaryFolder folder;
    auto file = folder.path() / site_permission_file_name;
    write_file(file, R"({ "version": 1, "origins": { "https://app.tallygrove.example": { "notifications": "allow" )");
    SitePermissionMemory memory(file);
    EXPECT_TRUE(memory.found_damaged());
    EXPECT_TRUE(memory.answers_for(own).empty());

    ASSERT_TRUE(memory.remember(own, { SitePermission::Notifications }, Answer::Deny).ok());
    EXPECT_EQ(read_site_permission_file(read_file(file)),
        (AnswersByOrigin { { own, { { SitePermission::Notifications, Answer::Deny } } } }));
}

TEST(SitePermissionMemory, AMissingFileIsNotDamage)
{
    TemporaryFolder folder;
    SitePermissionMemory memory(folder.path() / site_permission_file_name);
    EXPECT_FALSE(memory.found_damaged());
    EXPECT_TRUE(memory.all().empty());
}

TEST(SitePermissionMemory, AnAnswerThatCannotBeWrittenStillHoldsForTheRun)
{
    TemporaryFolder folder;
    SitePermissionMemory memory(folder.path() / "absent" / site_permission_file_name);
    auto remembered = memory.remember(own, { SitePermission::Notifications }, Answer::Allow);
    EXPECT_FALSE(remembered.ok());
    EXPECT_EQ(memory.answers_for(own), (RememberedAnswers { { SitePermission::Notifications, Answer::Allow } }));
}

TEST(SitePermissionMemory, WithoutAFileAnswersLastForTheRun)
{
    SitePermissionMemory memory(std::nullopt);
    ASSERT_TRUE(memory.remember(own, { SitePermission::Camera }, Answer::Allow).ok());
    EXPECT_EQ(memory.answers_for(own), (RememberedAnswers { { SitePermission::Camera, Answer::Allow } }));
}

}
