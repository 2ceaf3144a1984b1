#pragma once

// When to try the application's address again after it could not be
// reached: the rule alone, kept apart from the timers so that it can be
// checked without waiting.
//
// The first retry comes after one second, and each later one waits twice as
// long as the one before, up to half a minute. One second keeps a service
// that was only restarting from looking down for long; the cap means a
// service that comes back is found within thirty seconds even after hours
// offline, while a machine left offline overnight makes no more than two
// attempts a minute.

#include <chrono>

namespace tallygrove::shell {

class RetrySchedule {
public:
    using Delay = std::chrono::milliseconds;

    static constexpr Delay first_delay = std::chrono::seconds(1);
    static constexpr Delay longest_delay = std::chrono::seconds(30);

    // The wait before the next attempt; each call grows the one after it.
    [[nodiscard]] Delay next_delay();

    // The application was reached: the next failure starts from the beginning.
    void reset() { m_next = first_delay; }

private:
    Delay m_next { first_delay };
};

}
