#pragma once

// An extension whose worker threads call the window services without pause,
// from start-up through the close, a quit signal, the exit hook and its own
// destruction, and keep the shell's page-operation workers doing the same
// through an operation of its own ("plugin:stress|query"). It
// counts what each phase of the shell's end answered, and writes one line per
// phase: a call from another thread that succeeds once the loop has ended is
// a fault of the shell.

#include "shell/extension.h"

#include <functional>
#include <memory>
#include <string>

std::unique_ptr<tallygrove::shell::Extension> make_stress_extension(
    std::function<void(std::string const&)> write_line);
