#pragma once

// What asks the program to end before its event loop runs. On Linux these
// are the quit signals (see quit_signals_linux.h); on Windows a quit message
// posted to the main thread, which waits in the thread's queue.

namespace tallygrove {

// Called first thing in main. Until the event loop takes over, a quit that
// arrives is only kept, never acted on: the loop then ends as soon as it
// runs, like a queued quit message.
void remember_early_quit_signals();

// True when a quit arrived after remember_early_quit_signals() that the loop
// will not find by itself.
bool quit_signal_arrived_early();

}
