#pragma once

// What the shell remembers of recent navigations between the moments the
// engine tells it something: the engine asks about a navigation before it
// says which frame it is for, and it reports a dropped link without saying
// that it was dropped.

#include "navigation/navigation_rules.h"

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallygrove::shell {

// The same address as the engine may write it at another step: parsed and
// written back, without its fragment, which never reaches a server.
std::string address_key(std::string_view address);

// The latest navigations of every frame, by address.
class NavigationFacts {
public:
    // Enough for every frame of a busy page to start a load at once.
    static constexpr std::size_t capacity = 64;

    void record(NavigationStart start);
    // The latest navigation to `address`, if it is still remembered.
    std::optional<NavigationStart> find(std::string_view address) const;

private:
    struct Entry {
        std::string key;
        NavigationStart start;
    };
    std::deque<Entry> m_entries;
};

// Links the user chose outside the page's own events (dropped onto it, or
// picked in its context menu), until the engine navigates to one. A link
// dropped into a field, or a menu closed without a choice, navigates
// nowhere, so a mark lasts only a while and a later one replaces it.
class ChosenLinks {
public:
    using Clock = std::chrono::steady_clock;
    // Long enough for the engine to act on a drop.
    static constexpr Clock::duration drop_lifetime = std::chrono::seconds(5);
    // Long enough for a user to read a menu.
    static constexpr Clock::duration menu_lifetime = std::chrono::seconds(60);

    explicit ChosenLinks(Clock::duration lifetime)
        : m_lifetime(lifetime)
    {
    }

    void mark(std::vector<std::string> const& addresses, Clock::time_point now);
    // Whether `address` was dropped a moment ago; the mark is used up.
    bool take(std::string_view address, Clock::time_point now);

private:
    Clock::duration m_lifetime;
    std::vector<std::string> m_keys;
    Clock::time_point m_marked_at {};
};

}
