#pragma once

#include "base/result.h"
#include "shell/shell_window.h"
#include "shell/window_event.h"

#include <string_view>

namespace tallygrove {
struct AppConfiguration;
}

namespace tallygrove::shell {

class PageEventChannel;
class PageOperationRegistry;
class WindowServices;

// What an extension may reach while the shell runs. Lives as long as the
// shell, which outlives every hook call.
struct ShellContext {
    AppConfiguration const& configuration;
    WindowServices& windows;
    PageEventChannel& page_events;
    // Where extensions register the operations they offer to pages.
    PageOperationRegistry& page_operations;
};

// A unit of behaviour registered on the shell builder. Hooks run on the
// event-loop thread, in registration order across extensions.
class Extension {
public:
    virtual ~Extension() = default;

    virtual std::string_view name() const = 0;

    // Once, while the shell initialises, before any window exists. A failure
    // stops the shell from being built.
    [[nodiscard]] virtual Result<void> initialize(ShellContext&) { return {}; }

    // After each window has been made and configured, before it is shown:
    // what is set here is where and how the window first appears. The window
    // is not mapped yet, so queries tell nothing the window system decided.
    virtual void on_window_prepared(ShellWindow&) { }

    // After each window has been created and shown as its definition says,
    // once the window system has mapped and placed it (at once for a window
    // that starts hidden). A window asked to close before that, or still open
    // when the loop ends, gets it then, before the close request or the exit.
    virtual void on_window_created(ShellWindow&) { }

    // Close requests, moves and resizes of each open window.
    virtual void on_window_event(ShellWindow&, WindowEvent const&) { }

    // Once, when the event loop has ended, while the windows still open
    // still exist.
    virtual void on_exit() { }
};

}
