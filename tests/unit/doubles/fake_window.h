#pragma once

// Test doubles of the shell's window and window services. The window keeps
// a state the commands change, logs every call in order, and can be told
// to fail its Nth call or every call of one name. It is a backend's window
// too, so that the session's tests drive the same double.

#include "shell/shell_backend.h"
#include "shell/shell_window.h"
#include "shell/window_services.h"

#include <functional>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tallygrove::placement::testing {

struct FakeWindowState {
    shell::PhysicalSize size { 1280, 800 };
    shell::PhysicalPosition position { 100, 50 };
    bool maximized { false };
    bool minimized { false };
    bool visible { true };
    bool decorated { true };
    bool fullscreen { false };
};

class FakeWindow final : public shell::BackendWindow {
public:
    explicit FakeWindow(std::string label, FakeWindowState state = {});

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
    // What the page's window module asks for; moving by the pointer is
    // refused, as by a window that has no pointer to move with.
    Result<void> set_title(std::string const& title) override;
    Result<void> toggle_maximize() override;

    // The session's side. What waits for the window to settle runs when
    // settle() or settle_before_going() is called.
    void present_as_defined(WindowDefinition const& definition) override;
    void when_settled(std::function<void()> then) override;
    void settle_before_going() override;
    void close() override;
    // The window system has placed the window as it was told.
    void settle();

    // Hears every call as it is logged, on the caller's thread.
    void listen(std::function<void(std::string const& call)> listener);

    // The call numbered `call` (1 for the first from now on) fails.
    void fail_at_call(int call);
    // Every call of this name fails.
    void fail_calls_named(std::string name);

    std::vector<std::string> calls() const;
    void clear_calls();
    FakeWindowState state() const;
    std::string title() const;
    void set_state(FakeWindowState state);

private:
    // Logs the call; returns the error when it is to fail.
    std::optional<Error> enter(std::string call);

    std::string m_label;
    mutable std::mutex m_state_lock;
    FakeWindowState m_state;
    std::vector<std::string> m_calls;
    int m_failing_call { 0 };
    std::string m_failing_name;
    std::string m_title;
    std::function<void(std::string const&)> m_listener;
    std::function<void()> m_on_settled;
};

class FakeServices final : public shell::WindowServices {
public:
    Result<std::vector<shell::MonitorBounds>> monitors() override;
    std::vector<std::shared_ptr<shell::ShellWindow>> open_windows() override;
    std::shared_ptr<shell::ShellWindow> window_by_label(std::string_view label) override;
    shell::CoordinateLimits coordinate_limits() const override { return limits; }

    std::shared_ptr<FakeWindow> open(std::string label, FakeWindowState state = {});
    void close(std::string const& label);

    std::vector<shell::MonitorBounds> monitor_list { { 0, 0, 1920, 1080 } };
    std::optional<std::string> monitors_failure;
    shell::CoordinateLimits limits;

private:
    std::mutex m_windows_lock;
    std::vector<std::shared_ptr<FakeWindow>> m_windows;
};

// X11 holds positions and sizes in 16 bits.
inline shell::CoordinateLimits x11_limits()
{
    return shell::CoordinateLimits { -32768, 32767, 1, 32767 };
}

}
