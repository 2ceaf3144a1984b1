#pragma once

// The quit signals are the Linux counterpart of a quit message posted to the
// program: session logout (SIGHUP), kill (SIGTERM) and Ctrl+C (SIGINT).

#include "platform/quit_signals.h"

#include <csignal>

namespace tallygrove {

inline constexpr int quit_signals[] = { SIGTERM, SIGINT, SIGHUP };

}
