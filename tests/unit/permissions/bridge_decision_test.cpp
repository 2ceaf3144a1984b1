// What a request meets once its key was right: refused with which text, or
// handed on under which name, for a range of grants.

#include "config/permission_grants.h"
#include "permissions/bridge_decision.h"
#include "verdict_printing.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <string_view>

namespace tallygrove::permissions {
namespace {

RequestOrigin const own { OriginKind::Own, "https://localhost:8443" };
RequestOrigin const partner { OriginKind::Remote, "https://app.partner.test" };
RequestOrigin const stranger { OriginKind::Remote, "https://stranger.test" };
RequestOrigin const opaque { OriginKind::Remote, "null" };

GrantEntry entry(OriginContext origin, std::vector<std::string> windows = { "*" }, std::vector<std::string> views = { "*" })
{
    return { std::move(origin), std::move(windows), std::move(views), std::nullopt };
}

OriginContext const own_pages { OriginKind::Own, {} };

// The grants the table runs against, each small enough to read at a glance.
enum class Grant {
    Empty,
    Permissive,
    // set_title for own pages in window "main", view "main" only.
    OwnMainOnly,
    // set_title for remote pages of *.partner.test, anywhere.
    PartnerPages,
    // set_title allowed to own pages and denied by name.
    AllowedAndDenied,
    // Names that pass the grant but that no module offers, and names with
    // a second '|'.
    UnregisteredAndLongNames,
    // An application command for remote pages of any address.
    RemoteApplicationCommand,
    // An application manifest and no entries: own pages are looked up too.
    ManifestWithoutEntries,
    // The channel fetch denied by name: it never asks the grant.
    ChannelFetchDenied,
    // The bare namespace name "plugin:window", allowed to everyone.
    BareNamespaceAllowed,
};

char const* grant_name(Grant grant)
{
    switch (grant) {
    case Grant::Empty: return "empty";
    case Grant::Permissive: return "permissive";
    case Grant::OwnMainOnly: return "own main only";
    case Grant::PartnerPages: return "partner pages";
    case Grant::AllowedAndDenied: return "allowed and denied";
    case Grant::UnregisteredAndLongNames: return "unregistered and long names";
    case Grant::RemoteApplicationCommand: return "remote application command";
    case Grant::ManifestWithoutEntries: return "manifest without entries";
    case Grant::ChannelFetchDenied: return "channel fetch denied";
    case Grant::BareNamespaceAllowed: return "bare namespace allowed";
    }
    return "?";
}

PermissionGrant grant_for(Grant grant)
{
    PermissionGrant result;
    auto& allowed = result.allowed_operations;
    switch (grant) {
    case Grant::Empty:
        break;
    case Grant::Permissive:
        return permission_grant_for(GrantKind::Permissive);
    case Grant::OwnMainOnly:
        allowed["plugin:window|set_title"] = { entry(own_pages, { "main" }, { "main" }) };
        break;
    case Grant::PartnerPages:
        allowed["plugin:window|set_title"] = { entry({ OriginKind::Remote, "https://*.partner.test" }) };
        break;
    case Grant::AllowedAndDenied:
        allowed["plugin:window|set_title"] = { entry(own_pages) };
        result.denied_operations["plugin:window|set_title"] = {};
        break;
    case Grant::UnregisteredAndLongNames:
        allowed["plugin:window|minimize"] = { entry(own_pages) };
        allowed["plugin:window|set_title|extra"] = { entry(own_pages) };
        allowed["plugin:window|minimize|extra|more"] = { entry(own_pages) };
        allowed["plugin:window|"] = { entry(own_pages) };
        break;
    case Grant::RemoteApplicationCommand:
        allowed["open_report"] = { entry({ OriginKind::Remote, "*" }) };
        break;
    case Grant::ManifestWithoutEntries:
        result.application_manifest_present = true;
        break;
    case Grant::ChannelFetchDenied:
        result.denied_operations[std::string(channel_fetch_operation)] = {};
        break;
    case Grant::BareNamespaceAllowed:
        allowed["plugin:window"] = { entry(own_pages), entry({ OriginKind::Remote, "*" }) };
        break;
    }
    return result;
}

// The operations that modules offer in these cases.
std::set<std::string, std::less<>> const registered {
    "plugin:window|set_title",
    "plugin:window|start_dragging",
    "plugin:window|internal_toggle_maximize",
    "plugin:window-state|save_window_state",
    "plugin:window-state|restore_state",
    "plugin:window-state|filename",
};

bool has_registered_operation(std::string_view full_name) { return registered.contains(full_name); }

Decision refused(std::string text) { return Refusal { std::move(text) }; }
Decision operation(std::string full_name) { return Dispatch { Dispatch::Target::Operation, std::move(full_name) }; }
Decision channel_fetch() { return Dispatch { Dispatch::Target::ChannelFetch, std::string(channel_fetch_operation) }; }

struct DecisionCase {
    std::string_view name;
    RequestOrigin origin;
    std::string_view window;
    std::string_view view;
    Grant grant;
    Decision expected;
};

void PrintTo(DecisionCase const& value, std::ostream* out)
{
    *out << '"' << value.name << "\" from " << value.origin.address << " in " << value.window << "/" << value.view
         << " (" << grant_name(value.grant) << " grant)";
}

class Decisions : public ::testing::TestWithParam<DecisionCase> { };

TEST_P(Decisions, MatchTheTable)
{
    auto const& expected = GetParam();
    GrantCheck check { grant_for(expected.grant) };
    auto const decision = decide(expected.name, expected.origin, expected.window, expected.view, check,
        has_registered_operation);
    EXPECT_EQ(decision, expected.expected);
}

// The program's own grant: every namespaced name is not allowed, with the
// name exactly as sent; application commands are unknown to own pages and
// not allowed to any other.
INSTANTIATE_TEST_SUITE_P(EmptyGrant, Decisions,
    ::testing::Values(
        DecisionCase { "plugin:window|set_title", own, "main", "main", Grant::Empty,
            refused("Command plugin:window|set_title not allowed by ACL") },
        DecisionCase { "plugin:window|set_title", stranger, "main", "main", Grant::Empty,
            refused("Command plugin:window|set_title not allowed by ACL") },
        DecisionCase { "plugin:window-state|save_window_state", own, "main", "main", Grant::Empty,
            refused("Command plugin:window-state|save_window_state not allowed by ACL") },
        DecisionCase { "plugin:window|start_dragging", own, "main", "main", Grant::Empty,
            refused("Command plugin:window|start_dragging not allowed by ACL") },
        DecisionCase { "plugin:window|internal_toggle_maximize", own, "main", "main", Grant::Empty,
            refused("Command plugin:window|internal_toggle_maximize not allowed by ACL") },
        DecisionCase { "plugin:window|set_title|extra", own, "main", "main", Grant::Empty,
            refused("Command plugin:window|set_title|extra not allowed by ACL") },
        DecisionCase { "plugin:nothing|at_all", own, "main", "main", Grant::Empty,
            refused("Command plugin:nothing|at_all not allowed by ACL") },
        DecisionCase { "plugin:window", own, "main", "main", Grant::Empty,
            refused("Command plugin:window not allowed by ACL") },
        DecisionCase { "plugin:", own, "main", "main", Grant::Empty, refused("Command plugin: not allowed by ACL") },
        DecisionCase { "greet", own, "main", "main", Grant::Empty, refused("Command greet not found") },
        DecisionCase { "greet", stranger, "main", "main", Grant::Empty, refused("Command greet not allowed by ACL") },
        DecisionCase { "greet", opaque, "main", "main", Grant::Empty, refused("Command greet not allowed by ACL") },
        DecisionCase { "", own, "main", "main", Grant::Empty, refused("Command  not found") },
        // Only the exact lower-case prefix makes a name namespaced.
        DecisionCase { "Plugin:window|set_title", own, "main", "main", Grant::Empty,
            refused("Command Plugin:window|set_title not found") },
        DecisionCase { "Plugin:window|set_title", stranger, "main", "main", Grant::Empty,
            refused("Command Plugin:window|set_title not allowed by ACL") },
        DecisionCase { channel_fetch_operation, own, "main", "main", Grant::Empty, channel_fetch() },
        DecisionCase { channel_fetch_operation, opaque, "any", "thing", Grant::Empty, channel_fetch() },
        DecisionCase { "plugin:bridge|fetch_channel_data|1", own, "main", "main", Grant::Empty,
            refused("Command plugin:bridge|fetch_channel_data|1 not allowed by ACL") }));

INSTANTIATE_TEST_SUITE_P(GrantedOperations, Decisions,
    ::testing::Values(
        DecisionCase { "plugin:window|set_title", own, "main", "main", Grant::Permissive,
            operation("plugin:window|set_title") },
        DecisionCase { "plugin:window-state|filename", own, "report", "side", Grant::Permissive,
            operation("plugin:window-state|filename") },
        DecisionCase { "plugin:window|set_title", stranger, "main", "main", Grant::Permissive,
            refused("Command plugin:window|set_title not allowed by ACL") },
        DecisionCase { "plugin:window|close", own, "main", "main", Grant::Permissive,
            refused("Command plugin:window|close not allowed by ACL") },
        DecisionCase { "plugin:window|set_title", own, "main", "main", Grant::OwnMainOnly,
            operation("plugin:window|set_title") },
        DecisionCase { "plugin:window|set_title", own, "other", "main", Grant::OwnMainOnly,
            refused("Command plugin:window|set_title not allowed by ACL") },
        DecisionCase { "plugin:window|set_title", own, "main", "other", Grant::OwnMainOnly,
            refused("Command plugin:window|set_title not allowed by ACL") },
        DecisionCase { "plugin:window|set_title", partner, "main", "main", Grant::OwnMainOnly,
            refused("Command plugin:window|set_title not allowed by ACL") },
        DecisionCase { "plugin:window|set_title", partner, "any", "where", Grant::PartnerPages,
            operation("plugin:window|set_title") },
        DecisionCase { "plugin:window|set_title", stranger, "main", "main", Grant::PartnerPages,
            refused("Command plugin:window|set_title not allowed by ACL") },
        DecisionCase { "plugin:window|set_title", own, "main", "main", Grant::PartnerPages,
            refused("Command plugin:window|set_title not allowed by ACL") },
        DecisionCase { "plugin:window|set_title", own, "main", "main", Grant::AllowedAndDenied,
            refused("Command plugin:window|set_title not allowed by ACL") },
        DecisionCase { channel_fetch_operation, stranger, "main", "main", Grant::ChannelFetchDenied, channel_fetch() },
        DecisionCase { "plugin:window", own, "main", "main", Grant::BareNamespaceAllowed,
            refused("Command plugin:window not allowed by ACL") },
        DecisionCase { "plugin:window", stranger, "main", "main", Grant::BareNamespaceAllowed,
            refused("Command plugin:window not allowed by ACL") }));

// Past the grant: the module and operation decide, the operation part alone
// names what was not found, and anything after a second '|' is dropped.
INSTANTIATE_TEST_SUITE_P(PastTheGrant, Decisions,
    ::testing::Values(
        DecisionCase { "plugin:window|minimize", own, "main", "main", Grant::UnregisteredAndLongNames,
            refused("Command minimize not found") },
        DecisionCase { "plugin:window|set_title|extra", own, "main", "main", Grant::UnregisteredAndLongNames,
            operation("plugin:window|set_title") },
        DecisionCase { "plugin:window|minimize|extra|more", own, "main", "main", Grant::UnregisteredAndLongNames,
            refused("Command minimize not found") },
        DecisionCase { "plugin:window|", own, "main", "main", Grant::UnregisteredAndLongNames,
            refused("Command  not found") },
        // Granted by its long name only: the short one is not.
        DecisionCase { "plugin:window|set_title", own, "main", "main", Grant::UnregisteredAndLongNames,
            refused("Command plugin:window|set_title not allowed by ACL") },
        DecisionCase { "open_report", stranger, "main", "main", Grant::RemoteApplicationCommand,
            refused("Command open_report not found") },
        DecisionCase { "open_report", own, "main", "main", Grant::RemoteApplicationCommand,
            refused("Command open_report not found") },
        DecisionCase { "close_report", stranger, "main", "main", Grant::RemoteApplicationCommand,
            refused("Command close_report not allowed by ACL") },
        DecisionCase { "open_report", own, "main", "main", Grant::ManifestWithoutEntries,
            refused("Command open_report not allowed by ACL") }));

// Whether a module offers an operation is asked only once the grant let the
// request through, and only by its shortened full name.
TEST(Decide, AsksForTheOperationOnlyAfterTheGrant)
{
    std::vector<std::string> asked;
    OperationLookup const recording = [&](std::string_view full_name) {
        asked.emplace_back(full_name);
        return has_registered_operation(full_name);
    };
    GrantCheck empty { PermissionGrant {} };
    EXPECT_EQ(decide("plugin:window|set_title", own, "main", "main", empty, recording),
        refused("Command plugin:window|set_title not allowed by ACL"));
    EXPECT_EQ(decide(channel_fetch_operation, own, "main", "main", empty, recording), channel_fetch());
    EXPECT_TRUE(asked.empty());

    GrantCheck long_names { grant_for(Grant::UnregisteredAndLongNames) };
    EXPECT_EQ(decide("plugin:window|set_title|extra", own, "main", "main", long_names, recording),
        operation("plugin:window|set_title"));
    EXPECT_EQ(asked, std::vector<std::string> { "plugin:window|set_title" });
}

TEST(Decide, WithoutAnOperationLookupNothingIsFound)
{
    GrantCheck permissive { grant_for(Grant::Permissive) };
    EXPECT_EQ(decide("plugin:window|set_title", own, "main", "main", permissive, OperationLookup {}),
        refused("Command set_title not found"));
}

}
}
