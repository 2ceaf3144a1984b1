// Which requests are allowed, refused or put to the user, for the
// application's own origin and for any other; and the shared table of
// requests (tests/shared/permission_cases.json), which the Windows program's
// tests play through the engine, checked against the rules alone.

#include "site_permissions/site_permission_file.h"
#include "site_permissions/site_permission_rules.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using namespace tallygrove::site_permissions;
using tallygrove::permissions::OriginKind;

namespace {

std::string verdict_name(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Allow:
        return "allow";
    case Verdict::Deny:
        return "deny";
    case Verdict::Ask:
        return "ask";
    }
    return "?";
}

struct RequestCase {
    char const* what;
    RequestKind kind;
    OriginKind shown;
    RememberedAnswers remembered;
    Verdict expected;
};

class JudgeRequest : public ::testing::TestWithParam<RequestCase> { };

TEST_P(JudgeRequest, GivesTheVerdict)
{
    auto const& c = GetParam();
    EXPECT_EQ(verdict_name(judge_request(c.kind, c.shown, c.remembered)), verdict_name(c.expected));
}

constexpr auto Own = OriginKind::Own;
constexpr auto Remote = OriginKind::Remote;
auto const allowed_camera = RememberedAnswers { { SitePermission::Camera, Answer::Allow } };
auto const allowed_microphone = RememberedAnswers { { SitePermission::Microphone, Answer::Allow } };
auto const allowed_everything = RememberedAnswers { { SitePermission::Notifications, Answer::Allow },
    { SitePermission::Camera, Answer::Allow }, { SitePermission::Microphone, Answer::Allow } };
auto const refused_notifications = RememberedAnswers { { SitePermission::Notifications, Answer::Deny } };

INSTANTIATE_TEST_SUITE_P(Requests, JudgeRequest,
    ::testing::Values(
        RequestCase { "own notifications unanswered", RequestKind::Notifications, Own, {}, Verdict::Ask },
        RequestCase { "own notifications allowed", RequestKind::Notifications, Own, allowed_everything, Verdict::Allow },
        RequestCase { "own notifications refused", RequestKind::Notifications, Own, refused_notifications, Verdict::Deny },
        RequestCase { "own camera unanswered", RequestKind::Camera, Own, allowed_microphone, Verdict::Ask },
        RequestCase { "own camera allowed", RequestKind::Camera, Own, allowed_camera, Verdict::Allow },
        RequestCase { "own microphone unanswered", RequestKind::Microphone, Own, allowed_camera, Verdict::Ask },
        RequestCase { "own both, one allowed", RequestKind::CameraAndMicrophone, Own, allowed_camera, Verdict::Ask },
        RequestCase { "own both allowed", RequestKind::CameraAndMicrophone, Own, allowed_everything, Verdict::Allow },
        RequestCase { "own both, one refused", RequestKind::CameraAndMicrophone, Own,
            RememberedAnswers { { SitePermission::Camera, Answer::Deny } }, Verdict::Deny },
        RequestCase { "own device names, no device allowed", RequestKind::DeviceInfo, Own, refused_notifications,
            Verdict::Deny },
        RequestCase { "own device names, camera allowed", RequestKind::DeviceInfo, Own, allowed_camera, Verdict::Allow },
        RequestCase { "own device names, microphone allowed", RequestKind::DeviceInfo, Own, allowed_microphone,
            Verdict::Allow },
        RequestCase { "own location", RequestKind::Location, Own, allowed_everything, Verdict::Deny },
        RequestCase { "own pointer lock", RequestKind::PointerLock, Own, {}, Verdict::Allow },
        RequestCase { "own other", RequestKind::Other, Own, allowed_everything, Verdict::Deny },
        // Another site gets nothing, whatever was answered for it.
        RequestCase { "remote notifications allowed", RequestKind::Notifications, Remote, allowed_everything,
            Verdict::Deny },
        RequestCase { "remote notifications unanswered", RequestKind::Notifications, Remote, {}, Verdict::Deny },
        RequestCase { "remote both", RequestKind::CameraAndMicrophone, Remote, {}, Verdict::Deny },
        RequestCase { "remote device names", RequestKind::DeviceInfo, Remote, allowed_everything, Verdict::Deny },
        RequestCase { "remote pointer lock", RequestKind::PointerLock, Remote, {}, Verdict::Deny },
        RequestCase { "remote location", RequestKind::Location, Remote, {}, Verdict::Deny }),
    [](auto const& info) {
        std::string name;
        for (char c : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(PermissionsOf, OnlyTheKindsAUserIsAskedAboutHaveAny)
{
    EXPECT_EQ(permissions_of(RequestKind::CameraAndMicrophone),
        (std::vector { SitePermission::Camera, SitePermission::Microphone }));
    EXPECT_EQ(permissions_of(RequestKind::Notifications), std::vector { SitePermission::Notifications });
    for (auto kind : { RequestKind::DeviceInfo, RequestKind::Location, RequestKind::PointerLock, RequestKind::Other })
        EXPECT_TRUE(permissions_of(kind).empty());
}

struct QueryCase {
    std::string name;
    OriginKind origin;
    RememberedAnswers remembered;
    std::optional<PermissionState> expected;
};

class StateForQuery : public ::testing::TestWithParam<QueryCase> { };

TEST_P(StateForQuery, TellsThePageWhatARequestWouldMeet)
{
    auto const& c = GetParam();
    EXPECT_EQ(state_for_query(c.name, c.origin, c.remembered), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Queries, StateForQuery,
    ::testing::Values(
        QueryCase { "notifications", Own, {}, PermissionState::Prompt },
        QueryCase { "notifications", Own, allowed_everything, PermissionState::Granted },
        QueryCase { "notifications", Own, refused_notifications, PermissionState::Denied },
        QueryCase { "camera", Own, allowed_camera, PermissionState::Granted },
        QueryCase { "microphone", Own, allowed_camera, PermissionState::Prompt },
        QueryCase { "notifications", Remote, allowed_everything, PermissionState::Denied },
        QueryCase { "geolocation", Own, allowed_everything, PermissionState::Denied },
        QueryCase { "clipboard-read", Own, allowed_everything, std::nullopt },
        QueryCase { "Notifications", Own, allowed_everything, std::nullopt }));

RequestKind kind_named(std::string const& name)
{
    if (name == "notifications")
        return RequestKind::Notifications;
    if (name == "camera")
        return RequestKind::Camera;
    if (name == "microphone")
        return RequestKind::Microphone;
    if (name == "location")
        return RequestKind::Location;
    return RequestKind::Other;
}

// What each engine does must be what the rules say. The table's remembered
// answers go through the file's own reader: the table's file is the file
// both platforms keep.
TEST(SharedPermissionCases, EachOutcomeIsTheRulesVerdict)
{
    std::ifstream file(PERMISSION_CASES_FILE);
    auto table = nlohmann::json::parse(file);
    nlohmann::json kept { { "version", site_permission_file_version }, { "origins", table.at("remembered") } };
    auto remembered = read_site_permission_file(kept.dump());
    ASSERT_TRUE(remembered.has_value());
    auto const& cases = table.at("cases");
    ASSERT_GE(cases.size(), 8U);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.at("name").get<std::string>());
        auto from = c.at("from").get<std::string>();
        // A request is the application's own only when both the page that asks and the page on screen are.
        auto origin = from == "application" && c.at("shown") == "application" ? Own : Remote;
        auto found = remembered->find(table.at(from).get<std::string>());
        auto answers = found == remembered->end() ? RememberedAnswers {} : found->second;
        EXPECT_EQ(verdict_name(judge_request(kind_named(c.at("permission")), origin, answers)),
            c.at("outcome").get<std::string>());
    }
}

}
