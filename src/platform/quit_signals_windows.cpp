#include "platform/quit_signals.h"

#include <windows.h>

namespace tallygrove {

void remember_early_quit_signals()
{
    // A thread has no message queue until it first asks for one, and a quit
    // message posted to a thread without a queue is lost. Asking for none of
    // its messages creates the queue, which then keeps an early quit
    // message until the loop reads it.
    MSG message;
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
}

bool quit_signal_arrived_early()
{
    // Whatever arrived waits in the queue, and the loop finds it there.
    return false;
}

}
