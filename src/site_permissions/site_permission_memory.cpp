/*
 * Holds the answers in a map that the constructor fills from the file and that lookups then read.
 * remember and forget change the map first and pass it whole to write, so a failed write is
 * reported while the change stays in force.
 */
#include "site_permissions/site_permission_memory.h"

#include "platform/atomic_file.h"

#include <fstream>
#include <iterator>

namespace tallygrove::site_permissions {

SitePermissionMemory::SitePermissionMemory(std::optional<std::filesystem::path> file)
    : m_file(std::move(file))
{
    if (!m_file)
        return;
    std::ifstream stream(*m_file, std::ios::binary);
    // No file yet: nothing was ever answered.
    if (!stream)
        return;
    std::string text { std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>() };
    auto answers = read_site_permission_file(text);
    if (!answers) {
        // The map stays empty and the file is left as it is until the next change replaces it.
        m_found_damaged = true;
        return;
    }
    m_answers = std::move(*answers);
}

RememberedAnswers SitePermissionMemory::answers_for(std::string const& origin) const
{
    auto found = m_answers.find(origin);
    return found == m_answers.end() ? RememberedAnswers {} : found->second;
}

Result<void> SitePermissionMemory::remember(std::string const& origin,
    std::vector<SitePermission> const& permissions, Answer answer)
{
    // Creates the entry when the origin has no answers yet.
    auto& remembered = m_answers[origin];
    for (auto permission : permissions)
        remembered[permission] = answer;
    return write();
}

Result<void> SitePermissionMemory::forget(std::string const& origin, SitePermission permission)
{
    auto found = m_answers.find(origin);
    // The erase happens inside this test; when nothing was removed, the file needs no rewrite.
    if (found == m_answers.end() || found->second.erase(permission) == 0)
        return {};
    if (found->second.empty())
        m_answers.erase(found);
    return write();
}

Result<void> SitePermissionMemory::write()
{
    // Without a file, keeping the map is all there is to do, so this counts as success.
    if (!m_file)
        return {};
    return replace_file_atomically(*m_file, write_site_permission_file(m_answers));
}

}
