// The shared table of permission requests (tests/shared/permission_cases.json),
// which the Windows program's tests play through the engine, checked
// against the rules alone: what each engine does must be what the rules say.
// Its remembered answers go through the file's own reader, so the table's
// file is the file both platforms keep.

#include "site_permissions/site_permission_file.h"
#include "site_permissions/site_permission_rules.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using namespace tallygrove::site_permissions;
using tallygrove::permissions::OriginKind;

namespace {

nlohmann::json permission_cases()
{
    std::ifstream file(PERMISSION_CASES_FILE);
    return nlohmann::json::parse(file);
}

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

std::string outcome_of(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Allow:
        return "allow";
    case Verdict::Deny:
        return "deny";
    case Verdict::Ask:
        return "ask";
    }
    return "unknown";
}

}

TEST(SharedPermissionCases, EachOutcomeIsTheRulesVerdict)
{
    auto table = permission_cases();
    nlohmann::json file { { "version", site_permission_file_version }, { "origins", table.at("remembered") } };
    auto remembered = read_site_permission_file(file.dump());
    ASSERT_TRUE(remembered.has_value());
    auto const& cases = table.at("cases");
    ASSERT_GE(cases.size(), 8U);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.at("name").get<std::string>());
        auto from = c.at("from").get<std::string>();
        // A request is the application's own only when both the page that asks and the page on screen are.
        auto origin = from == "application" && c.at("shown") == "application" ? OriginKind::Own : OriginKind::Remote;
        auto asking = table.at(from).get<std::string>();
        auto found = remembered->find(asking);
        auto answers = found == remembered->end() ? RememberedAnswers {} : found->second;
        EXPECT_EQ(outcome_of(judge_request(kind_named(c.at("permission")), origin, answers)),
            c.at("outcome").get<std::string>());
    }
}
