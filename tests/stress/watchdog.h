/*
 * Runs a thread that samples a progress counter once per patience interval and exits the process
 * if two samples in a row are equal. The counter must outlive the watchdog, whose destructor wakes
 * the thread and joins it.
 */
#pragma once

// Ends the process when the watched work stops making progress: the way a
// deadlock shows itself to a test that must not hang.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace tallygrove::stress {

inline constexpr int deadlock_exit_code = 3;

class Watchdog {
public:
    Watchdog(std::atomic<std::uint64_t> const& progress, std::chrono::seconds patience)
        : m_thread([this, &progress, patience] { watch(progress, patience); })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard guard(m_lock);
            m_done = true;
        }
        m_changed.notify_one();
        m_thread.join();
    }

private:
    void watch(std::atomic<std::uint64_t> const& progress, std::chrono::seconds patience)
    {
        std::unique_lock guard(m_lock);
        std::uint64_t seen = progress;
        // A stall is noticed one to two intervals after the last change: with a patience of 30 s,
        // after 30 to 60 s.
        while (!m_changed.wait_for(guard, patience, [this] { return m_done; })) {
            if (progress == seen) {
                std::fprintf(stderr, "deadlock detected by the watchdog: no progress for %lld s\n",
                    static_cast<long long>(patience.count()));
                // _exit() runs no destructors, which could block on the stuck threads, and flushes
                // no streams.
                std::fflush(stderr);
                ::_exit(deadlock_exit_code);
            }
            seen = progress;
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_done { false };
    // Declared last so that the lock, condition and flag exist before the thread starts using
    // them.
    std::thread m_thread;
};

}
