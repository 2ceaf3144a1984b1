#pragma once

#include "base/source_place.h"

#include <string_view>

namespace tallygrove {

inline constexpr int fatal_exit_code = 101;

// Writes one failure report to standard error, naming the place in the
// source where the failing step stands, and ends the process with 101 at
// once. Nothing is cleaned up: a half-started process has nothing worth
// saving, and running destructors of a half-built toolkit is riskier than not.
[[noreturn]] void exit_with_failure(std::string_view message,
    std::string_view detail,
    SourcePlace where = SourcePlace::current());

// Writes a report line without ending the process.
void report_failure(std::string_view message,
    std::string_view detail,
    SourcePlace where = SourcePlace::current());

// Writes `line` as it stands and ends the process with 101.
[[noreturn]] void exit_with_line(std::string_view line);

// Ends the process with `code` once standard output and standard error are
// written out, without static destructors: threads that are not ours (the
// toolkit's, the engine's, a worker an extension left detached) may still
// run, and destructors racing them could crash a clean exit. Callers have
// written everything worth keeping by then.
[[noreturn]] void end_process(int code);

}
