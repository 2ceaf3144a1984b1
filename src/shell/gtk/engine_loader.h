#pragma once

// Finds the browser engine at run time. The program itself links only the
// toolkit, so a machine without the engine still starts and can explain.

#include "shell/engine.h"

#include <memory>
#include <string>
#include <variant>

namespace tallygrove::shell {

// The engine module exports one C function of this type under this name.
using CreateEngineFunction = Engine* (*)();
inline constexpr char create_engine_symbol[] = "tallygrove_create_webkit_engine";

enum class EngineFailure {
    // The engine's library or its helper processes are not installed.
    RuntimeMissing,
    // The engine is there but our module for it is not usable.
    ModuleUnusable,
};

struct EngineLoadError {
    EngineFailure kind;
    std::string description;
};

using EngineLoadResult = std::variant<std::unique_ptr<Engine>, EngineLoadError>;

EngineLoadResult load_engine();

}
