#pragma once

#include "shell/shell_backend.h"
#include "shell/win32/win32_engine.h"
#include "shell/win32/win32_desktop_window.h"
#include "shell/win32/win32_loop_dispatcher.h"

#include <memory>

namespace tallygrove::shell {

// What the shell's run needs of Win32: the message loop and its quit
// message, Win32 windows, and the engine that fills them, checked before
// the first window so that it can tell the user when its runtime is missing.
class Win32ShellBackend final : public ShellBackend {
public:
    [[nodiscard]] static Result<std::unique_ptr<Win32ShellBackend>> create();
    ~Win32ShellBackend() override;
    Win32ShellBackend(Win32ShellBackend const&) = delete;
    Win32ShellBackend& operator=(Win32ShellBackend const&) = delete;

    LoopAccess loop_access() override;
    int run_loop(std::function<void()> first) override;
    void request_exit(int code) override;
    void close_dispatcher() override;
    Result<std::shared_ptr<BackendWindow>> make_window(WindowDefinition const& definition,
        SessionParts const& parts) override;
    void release_later(std::shared_ptr<BackendWindow> window) override;
    void release_engine() override;
    Result<std::vector<MonitorBounds>> monitors() override;
    CoordinateLimits coordinate_limits() const override;

private:
    explicit Win32ShellBackend(std::shared_ptr<LoopDispatcher> dispatcher);
    Engine& engine(SessionParts const& parts);

    // Shared with every window, so that a window kept by another thread past
    // the shell's end still finds a dispatcher that refuses it.
    std::shared_ptr<LoopDispatcher> m_dispatcher;
    std::unique_ptr<Engine> m_engine;
};

}
