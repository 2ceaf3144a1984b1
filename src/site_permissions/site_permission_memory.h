#pragma once

// The user's answers, kept in a small file inside the engine's profile
// folder. Read once when the profile is first used; every new answer
// rewrites the whole file atomically, so that a crash never leaves half an
// answer behind. Used on the loop thread only.

#include "base/result.h"
#include "site_permissions/site_permission_file.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tallygrove::site_permissions {

inline constexpr char site_permission_file_name[] = "site-permissions.json";

class SitePermissionMemory {
public:
    // Without a file (a profile that keeps nothing) answers last for this run.
    explicit SitePermissionMemory(std::optional<std::filesystem::path> file);

    // Whether the file was there but damaged: every question is asked again.
    bool found_damaged() const { return m_found_damaged; }

    RememberedAnswers answers_for(std::string const& origin) const;
    AnswersByOrigin const& all() const { return m_answers; }

    // Remembers `answer` for each of `permissions` of `origin`. The answer
    // holds for this run even when the file cannot be written.
    [[nodiscard]] Result<void> remember(std::string const& origin, std::vector<SitePermission> const& permissions,
        Answer answer);

    // Forgets the answer for `permission` of `origin`, so that the page's
    // next request asks again; an origin left with no answer goes too.
    [[nodiscard]] Result<void> forget(std::string const& origin, SitePermission permission);

private:
    [[nodiscard]] Result<void> write();

    std::optional<std::filesystem::path> m_file;
    AnswersByOrigin m_answers;
    bool m_found_damaged { false };
};

}
