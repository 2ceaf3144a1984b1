#include "navigation/retry_schedule.h"

#include <algorithm>

namespace tallygrove::shell {

RetrySchedule::Delay RetrySchedule::next_delay()
{
    auto delay = std::clamp(m_next, first_delay, longest_delay);
    m_next = std::min(delay * 2, longest_delay);
    return delay;
}

}
