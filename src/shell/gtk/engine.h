#pragma once

// The boundary between the toolkit side of the shell and the browser engine.
// The engine lives in a module loaded at run time, so that a machine without
// the engine still reaches our own code and can tell the user.

#include "base/result.h"
#include "config/window_definition.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

typedef struct _GtkWidget GtkWidget;

namespace tallygrove::shell {

enum class ProfileKind { Persistent, Ephemeral };

struct ViewSettings {
    std::string start_address;
    ProfileKind profile { ProfileKind::Persistent };
    // Where a persistent profile lives; empty means the engine's own default.
    std::optional<std::filesystem::path> profile_folder;
    bool scripts_enabled { true };
    bool developer_tools { false };
    bool zoom_enabled { false };
    std::optional<std::string> user_agent;
    std::optional<std::string> proxy_url;
    std::optional<Rgba> background_color;
};

class EngineView {
public:
    virtual ~EngineView() = default;
    // The view's widget; the view keeps a reference for as long as it lives.
    virtual GtkWidget* widget() = 0;
};

class Engine {
public:
    virtual ~Engine() = default;
    [[nodiscard]] virtual Result<std::unique_ptr<EngineView>> create_view(ViewSettings const& settings) = 0;
};

// The module exports one C function of this type under this name.
using CreateEngineFunction = Engine* (*)();
inline constexpr char create_engine_symbol[] = "tallygrove_create_webkit_engine";

}
