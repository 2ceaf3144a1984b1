#pragma once

// The quit signals are the Linux counterpart of a quit message posted to the
// program: session logout (SIGHUP), kill (SIGTERM) and Ctrl+C (SIGINT).

#include <csignal>

namespace tallygrove {

inline constexpr int quit_signals[] = { SIGTERM, SIGINT, SIGHUP };

// Called first thing in main. Until the event loop takes the quit signals
// over, one that arrives is only remembered, never acted on with the default
// action: the loop then ends as soon as it runs, like a queued quit message.
void remember_early_quit_signals();

// True when a quit signal arrived after remember_early_quit_signals().
bool quit_signal_arrived_early();

}
