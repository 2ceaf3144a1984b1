#pragma once

#include "base/result.h"

#include <cstddef>
#include <functional>
#include <string_view>

namespace tallygrove {

struct WorkerThreadOptions {
    // Linux keeps at most 15 bytes of a thread's name.
    std::string_view name;
    // Set explicitly: the default follows `ulimit -s`, which the user controls.
    std::size_t stack_size;
};

// Runs `body` on a new thread with the given stack and name, and waits for
// it. Fails, without running `body`, when the thread cannot be started; the
// error is the system's description of why. A body that throws is reported
// on standard error and simply ends; the exception goes no further.
[[nodiscard]] Result<void> run_on_worker_thread(WorkerThreadOptions options, std::function<void()> body);

}
