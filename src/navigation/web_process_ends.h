#pragma once

// What the shell does when a view's web process ends: the rule alone, kept
// apart from the engine so that it can be checked with made-up times.

#include <chrono>
#include <deque>

namespace tallygrove::shell {

enum class EndResponse {
    // The very first web process ended before any page was shown: the engine
    // may be unable to start one at all, and the cause must be confirmed.
    ConfirmCause,
    // Bring the page back in a new web process.
    Reload,
    // The page keeps taking its web process down: show our own failure page.
    ShowFailurePage,
};

class WebProcessEnds {
public:
    using Clock = std::chrono::steady_clock;

    // So many ends within the window show the failure page instead of a reload.
    static constexpr int ends_before_failure_page = 3;
    static constexpr Clock::duration window = std::chrono::seconds(60);

    // A page was committed: a web process has worked at least once.
    void page_committed() { m_page_committed = true; }

    // A web process ended at `now`.
    EndResponse on_end(Clock::time_point now);

    // The cause of a first end was looked for and not found: it counts as a
    // crash like any later one.
    EndResponse on_unexplained_first_end(Clock::time_point now);

private:
    EndResponse count_crash(Clock::time_point now);

    bool m_page_committed { false };
    bool m_first_end_seen { false };
    std::deque<Clock::time_point> m_recent_ends;
};

}
