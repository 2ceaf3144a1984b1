/*
 * Records in one flag that a quit signal came before the event loop took over. The handler only
 * sets the flag, and reading it does not clear it.
 */
#include "platform/quit_signals_linux.h"

#include <atomic>

namespace tallygrove {
namespace {

// Lock-free, so that the handler may touch it.
std::atomic<bool> early_quit { false };
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void remember_quit(int)
{
    early_quit.store(true, std::memory_order_relaxed);
}

}

void remember_early_quit_signals()
{
    struct sigaction action {};
    action.sa_handler = remember_quit;
    // System calls interrupted during startup resume where possible instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal_number : quit_signals)
        sigaction(signal_number, &action, nullptr);
}

bool quit_signal_arrived_early()
{
    return early_quit.load(std::memory_order_relaxed);
}

}
