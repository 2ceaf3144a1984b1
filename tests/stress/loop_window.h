#pragma once

// A window whose every call runs on the simulated loop thread, and window
// services over a fixed set of such windows.

#include "shell/shell_window.h"
#include "shell/window_services.h"
#include "simulated_loop.h"

#include <memory>
#include <vector>

namespace tallygrove::stress {

// Touched on the loop thread only.
struct LoopWindowState {
    shell::PhysicalSize size { 1280, 800 };
    shell::PhysicalPosition position { 100, 50 };
    bool maximized { false };
    bool minimized { false };
    bool visible { true };
    bool decorated { true };
    bool fullscreen { false };
};

class LoopWindow final : public shell::ShellWindow {
public:
    LoopWindow(std::string label, SimulatedLoop*& loop);

    std::string const& label() const override { return m_label; }

    Result<shell::PhysicalSize> inner_size() override;
    Result<shell::PhysicalPosition> outer_position() override;
    Result<bool> is_maximized() override;
    Result<bool> is_minimized() override;
    Result<bool> is_visible() override;
    Result<bool> has_decorations() override;
    Result<bool> is_fullscreen() override;

    Result<void> set_decorations(shell::Decorations) override;
    Result<void> set_outer_position(shell::PhysicalPosition) override;
    Result<void> set_inner_size(shell::PhysicalSize) override;
    Result<void> maximize() override;
    Result<void> set_fullscreen(shell::Fullscreen) override;
    Result<void> show() override;
    Result<void> focus() override;

    // Loop thread only: what the window system did on its own.
    LoopWindowState& state_on_loop() { return m_state; }

private:
    template<typename T>
    Result<T> read(T LoopWindowState::*field);
    Result<void> change(std::function<void(LoopWindowState&)> edit);

    std::string m_label;
    SimulatedLoop*& m_loop;
    LoopWindowState m_state;
};

class LoopServices final : public shell::WindowServices {
public:
    explicit LoopServices(SimulatedLoop*& loop);

    Result<std::vector<shell::MonitorBounds>> monitors() override;
    std::vector<std::shared_ptr<shell::ShellWindow>> open_windows() override;
    std::shared_ptr<shell::ShellWindow> window_by_label(std::string_view label) override;

    std::shared_ptr<LoopWindow> add(std::string label);
    std::vector<std::shared_ptr<LoopWindow>> const& windows() const { return m_windows; }

private:
    SimulatedLoop*& m_loop;
    // Filled before any other thread starts, read-only afterwards.
    std::vector<std::shared_ptr<LoopWindow>> m_windows;
};

}
