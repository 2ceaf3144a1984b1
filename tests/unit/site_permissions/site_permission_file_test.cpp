// The remembered-answers file: what it reads, what it writes, and that
// anything damaged reads as nothing remembered.

#include "site_permissions/site_permission_file.h"

#include <gtest/gtest.h>

using namespace tallygrove::site_permissions;

namespace {

constexpr char own[] = "https://app.tallygrove.example";

TEST(SitePermissionFile, WrittenAnswersReadBackTheSame)
{
    AnswersByOrigin answers {
        { own, { { SitePermission::Notifications, Answer::Allow }, { SitePermission::Camera, Answer::Deny } } },
        { "https://localhost:8443", { { SitePermission::Microphone, Answer::Allow } } },
        { "https://empty.example", {} },
    };
    auto text = write_site_permission_file(answers);
    EXPECT_EQ(read_site_permission_file(text), answers) << text;
}

TEST(SitePermissionFile, WritesTheDocumentedForm)
{
    AnswersByOrigin answers { { own, { { SitePermission::Notifications, Answer::Allow } } } };
    EXPECT_EQ(write_site_permission_file(answers),
        "{\n"
        "  \"origins\": {\n"
        "    \"https://app.tallygrove.example\": {\n"
        "      \"notifications\": \"allow\"\n"
        "    }\n"
        "  },\n"
        "  \"version\": 1\n"
        "}\n");
}

TEST(SitePermissionFile, ReadsAHandWrittenFile)
{
    auto answers = read_site_permission_file(
        R"({ "version": 1, "origins": { "https://a.example": { "camera": "deny", "microphone": "allow" } } })");
    ASSERT_TRUE(answers);
    EXPECT_EQ(answers->at("https://a.example"),
        (RememberedAnswers { { SitePermission::Camera, Answer::Deny }, { SitePermission::Microphone, Answer::Allow } }));
}

class DamagedFile : public ::testing::TestWithParam<std::string> { };

TEST_P(DamagedFile, ReadsAsNothing)
{
    EXPECT_FALSE(read_site_permission_file(GetParam()).has_value()) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedFile,
    ::testing::Values(
        "",
        "{",
        "[]",
        "null",
        R"({ "version": 1, "origins": { "https://a.example": { "notifications": "allow" } )",
        R"({ "origins": {} })",
        R"({ "version": 2, "origins": {} })",
        R"({ "version": "1", "origins": {} })",
        R"({ "version": 1.5, "origins": {} })",
        R"({ "version": 1, "origins": [] })",
        R"({ "version": 1, "origins": {}, "extra": true })",
        R"({ "version": 1, "origins": { "https://a.example": "allow" } })",
        R"({ "version": 1, "origins": { "https://a.example": { "notifications": true } } })",
        R"({ "version": 1, "origins": { "https://a.example": { "notifications": "Allow" } } })",
        R"({ "version": 1, "origins": { "https://a.example": { "location": "allow" } } })",
        R"({ "version": 1, "origins": { "": { "notifications": "allow" } } })"));

}
