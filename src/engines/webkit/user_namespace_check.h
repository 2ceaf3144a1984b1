#pragma once

// Whether this process may make what the engine's web-process sandbox needs:
// a user namespace in which it may mount. Kernels and security policies that
// deny unprivileged user namespaces make the sandbox, and so every web
// process, fail at once. Asked only after a web process has died before
// showing anything, because the check forks and so costs start-up time.

#include "shell/engine.h"

#include <optional>
#include <string>

namespace tallygrove::shell {

// Why the sandbox cannot be made here, or nothing when it can.
std::optional<std::string> user_namespace_refusal();

// The fault to hand to the shell when the check finds the sandbox denied.
std::optional<EngineFault> sandbox_denied_fault();

}
