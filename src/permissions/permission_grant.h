#pragma once

// Which native operations the pages of a window may call through the page
// bridge, from which origins. The program's own grant is empty; the shapes
// below exist so that a test build can carry a grant that lets some
// operations through, and so that the grant check has something exact to
// match against.

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallygrove::permissions {

// Where a request comes from: one of the program's own pages, or any other
// page that the window happens to show.
enum class OriginKind { Own, Remote };

struct OriginContext {
    OriginKind kind { OriginKind::Own };
    // Only read for Remote: a pattern for the serialised origin, such as
    // "https://*.example.test".
    std::string address_pattern;
};

// One way in which an operation is admitted: from this origin context, to
// windows and views whose labels match one of the patterns.
struct GrantEntry {
    OriginContext origin;
    std::vector<std::string> window_patterns;
    std::vector<std::string> view_patterns;
    std::optional<std::string> scope;
};

// Operation name, exactly as a page sends it, to the entries that name it.
using GrantEntries = std::map<std::string, std::vector<GrantEntry>, std::less<>>;

struct PermissionGrant {
    GrantEntries allowed_operations;
    // A name listed here is refused whatever the allowed operations say.
    GrantEntries denied_operations;
    // Scope reference to the scope values an allowed operation may carry.
    std::map<std::string, std::vector<nlohmann::json>, std::less<>> operation_scopes;
    // Module identifier to scope values that hold for all its operations.
    std::map<std::string, std::vector<nlohmann::json>, std::less<>> global_scopes;
    // When false, application commands from the program's own origin are
    // not looked up in the grant at all.
    bool application_manifest_present { false };
};

// Whether `text` matches `pattern`. A '*' in the pattern stands for any run
// of characters, the empty run included; every other character, '?' and
// '[' among them, stands for itself, and the comparison is case-sensitive.
// Labels and serialised origins are already in one canonical case, so a
// plain literal comparison with one wildcard is all a grant needs, and it
// leaves no pattern syntax that a grant's author could misread.
bool matches_pattern(std::string_view pattern, std::string_view text);

// Whether `text` matches at least one of `patterns`; an empty list admits
// nothing, so an entry without window patterns admits no window.
bool matches_any_pattern(std::vector<std::string> const& patterns, std::string_view text);

}
