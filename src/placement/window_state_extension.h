#pragma once

// The window placement memory as the shell's extension "window-state".

#include "placement/placement_memory.h"
#include "shell/extension.h"

#include <memory>

namespace tallygrove::placement {

class WindowStateExtension final : public shell::Extension {
public:
    // `settings.identifier` is taken from the configuration at start when
    // left empty.
    explicit WindowStateExtension(PlacementSettings settings);

    std::string_view name() const override { return "window-state"; }

    [[nodiscard]] Result<void> initialize(shell::ShellContext& context) override;
    void on_window_prepared(shell::ShellWindow& window) override;
    void on_window_created(shell::ShellWindow& window) override;
    void on_window_event(shell::ShellWindow& window, shell::WindowEvent const& event) override;
    void on_exit() override;

private:
    PlacementSettings m_settings;
    std::unique_ptr<PlacementMemory> m_memory;
};

}
