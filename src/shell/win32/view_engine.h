#pragma once

// What fills a window's client area: the browser engine's view on Windows.
// Which engine a program gets is decided when it is linked: the program
// links exactly one file that defines make_view_engine().

#include "base/result.h"
#include "config/app_configuration.h"
#include "config/window_definition.h"
#include "bridge/bridge_endpoint.h"
#include "shell/win32/win32_loop_dispatcher.h"

#include <memory>
#include <optional>
#include <string>
#include <windows.h>

namespace tallygrove::shell {

// One view, a child window of its toplevel. Loop thread only.
class ChildView {
public:
    virtual ~ChildView() = default;
    // Makes the view cover `area`, the toplevel's client rectangle.
    virtual void fill(RECT const& area) = 0;
    // The toplevel moved on the screen; an engine that draws in a window of
    // its own places its pop-ups by it.
    virtual void parent_moved() { }
    // The toplevel was minimised (or given back): a hidden view stops drawing.
    virtual void set_minimized(bool) { }
};

// What an engine needs of the shell: the configuration, and the page
// bridge with this run's key, both outliving the engine; and the loop's
// dispatcher, for its timers and for what other threads hand to the loop.
struct ViewEngineContext {
    AppConfiguration const& configuration;
    BridgeEndpoint& bridge;
    std::string bridge_key;
    std::shared_ptr<LoopDispatcher> dispatcher;
};

class ViewEngine {
public:
    virtual ~ViewEngine() = default;

    // Checks, before the first window, that a view can be made at all; the
    // engine tells the user itself when its runtime is missing. Loop thread.
    [[nodiscard]] virtual std::optional<Error> check_runtime() = 0;

    // A view inside `parent` for the window `definition` describes.
    [[nodiscard]] virtual Result<std::unique_ptr<ChildView>> create_view(HWND parent,
        WindowDefinition const& definition) = 0;
};

std::unique_ptr<ViewEngine> make_view_engine(ViewEngineContext context);

}
