#include "navigation/navigation_memory.h"

#include "url/url.h"

#include <algorithm>

namespace tallygrove::shell {

std::string address_key(std::string_view address)
{
    auto parsed = Url::parse(address);
    std::string key = parsed ? parsed.value().href() : std::string(address);
    // A special URL's first '#' starts its fragment: the parser escapes any other.
    if (auto hash = key.find('#'); hash != std::string::npos && address_kind(key) == AddressKind::Web)
        key.erase(hash);
    return key;
}

void NavigationFacts::record(NavigationStart start)
{
    auto key = address_key(start.address);
    m_entries.push_back(Entry { std::move(key), std::move(start) });
    while (m_entries.size() > capacity)
        m_entries.pop_front();
}

std::optional<NavigationStart> NavigationFacts::find(std::string_view address) const
{
    auto key = address_key(address);
    auto found = std::find_if(m_entries.rbegin(), m_entries.rend(), [&](Entry const& entry) { return entry.key == key; });
    if (found == m_entries.rend())
        return std::nullopt;
    return found->start;
}

void ChosenLinks::mark(std::vector<std::string> const& addresses, Clock::time_point now)
{
    m_keys.clear();
    for (auto const& address : addresses)
        m_keys.push_back(address_key(address));
    m_marked_at = now;
}

bool ChosenLinks::take(std::string_view address, Clock::time_point now)
{
    if (m_keys.empty())
        return false;
    if (now - m_marked_at > m_lifetime) {
        m_keys.clear();
        return false;
    }
    auto key = address_key(address);
    if (std::find(m_keys.begin(), m_keys.end(), key) == m_keys.end())
        return false;
    // One drop navigates once.
    m_keys.clear();
    return true;
}

}
