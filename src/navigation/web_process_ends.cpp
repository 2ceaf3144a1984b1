#include "navigation/web_process_ends.h"

namespace tallygrove::shell {

EndResponse WebProcessEnds::on_end(Clock::time_point now)
{
    bool first = !m_first_end_seen;
    m_first_end_seen = true;
    if (first && !m_page_committed)
        return EndResponse::ConfirmCause;
    return count_crash(now);
}

EndResponse WebProcessEnds::on_unexplained_first_end(Clock::time_point now)
{
    return count_crash(now);
}

EndResponse WebProcessEnds::count_crash(Clock::time_point now)
{
    // Only the ends of the last minute count; older ones are forgotten.
    while (!m_recent_ends.empty() && now - m_recent_ends.front() >= window)
        m_recent_ends.pop_front();
    m_recent_ends.push_back(now);
    if (static_cast<int>(m_recent_ends.size()) >= ends_before_failure_page)
        return EndResponse::ShowFailurePage;
    return EndResponse::Reload;
}

}
