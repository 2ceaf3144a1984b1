#pragma once

// What the shell's run needs of a toolkit: its loop, its windows and its
// screen. Each backend (GTK, Win32) implements it with what its toolkit
// needs and nothing else; the run itself, its hooks and its exit order are
// the ShellSession's, written once.

#include "base/result.h"
#include "config/app_configuration.h"
#include "config/window_definition.h"
#include "shell/geometry.h"
#include "bridge/page_bridge.h"
#include "shell/page_events.h"
#include "shell/shell_window.h"
#include "shell/window_event.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tallygrove::shell {

// A backend's window as the session drives it. Loop thread only, except
// for the ShellWindow calls, which any thread may make.
class BackendWindow : public ShellWindow {
public:
    // Shows the window as its definition says.
    virtual void present_as_defined(WindowDefinition const& definition) = 0;

    // Runs `then` once the window stands as it was last told to (shown,
    // placed, sized), or at once when the toolkit applies what it is told
    // before it returns. A window asked to close before that runs it first;
    // one destroyed without asking drops it.
    virtual void when_settled(std::function<void()> then) = 0;

    // Runs at once what waits for the window to settle: the window is about
    // to go, and what waits must still meet it while it exists.
    virtual void settle_before_going() = 0;

    // Destroys the window and its view without telling the session.
    virtual void close() = 0;
};

// How a backend tells the session what happened; called on the loop thread.
class WindowObserver {
public:
    virtual ~WindowObserver() = default;
    virtual void on_window_event(BackendWindow& window, WindowEvent const& event) = 0;
    virtual void on_window_destroyed(BackendWindow& window) = 0;
    // The user is logging off or the system shuts down, and the process may
    // end as soon as this returns (Windows' WM_ENDSESSION).
    virtual void on_session_ending() = 0;
    // The engine failed for good: the process ends once the user is told,
    // and no window is announced from here on.
    virtual void on_engine_failing() = 0;
};

// What a backend's window and engine need of the session. Every reference
// outlives the backend's windows.
struct SessionParts {
    AppConfiguration const& configuration;
    // The page bridge; null only when the session is run without one.
    PageBridge* bridge;
    PageEventChannel& page_events;
    WindowObserver& observer;
};

// Ends the process with the start-up failure line: the shell could not be
// set up (a window, the engine). Loop thread.
[[noreturn]] void fail_setup(std::string const& description);

class ShellBackend {
public:
    virtual ~ShellBackend() = default;

    // How the page bridge and other threads reach the loop.
    virtual LoopAccess loop_access() = 0;

    // Runs `first` on the loop as soon as it runs, then the loop until an
    // exit is requested; returns the exit code. An exit requested before
    // the loop runs ends it before `first`.
    virtual int run_loop(std::function<void()> first) = 0;

    // Ends the loop with `code`. Loop thread only.
    virtual void request_exit(int code) = 0;

    // Other threads are refused at once from now on; calls made on the loop
    // thread still reach the windows. Idempotent.
    virtual void close_dispatcher() = 0;

    // A window made and configured as `definition` says, not shown yet, with
    // the engine's view in it. The engine is made with the first window.
    [[nodiscard]] virtual Result<std::shared_ptr<BackendWindow>> make_window(WindowDefinition const& definition,
        SessionParts const& parts)
        = 0;

    // Lets go of a window a turn later: it is still inside its own destroy
    // handler when the session hears of it.
    virtual void release_later(std::shared_ptr<BackendWindow> window) = 0;

    // Lets go of the engine, so that it stores what it was told to. Last.
    virtual void release_engine() = 0;

    [[nodiscard]] virtual Result<std::vector<MonitorBounds>> monitors() = 0;
    virtual CoordinateLimits coordinate_limits() const = 0;
};

}
