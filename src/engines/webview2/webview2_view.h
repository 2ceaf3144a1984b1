#pragma once

// One WebView2 view filling its toplevel's client area. The engine makes
// its environment and controller asynchronously, on this thread's message
// loop: the view exists at once, and follows its window's size, position
// and visibility from the moment the controller comes. A failure to make
// either ends the program as a start-up failure.

#include "bridge/bridge_endpoint.h"
#include "engines/webview2/webview2_loader.h"
#include "shell/win32/win32_engine.h"

#include <memory>
#include <string>

namespace tallygrove::shell {

// What the engine lends every view; it outlives them all.
struct WebView2ViewSetup {
    WebView2Loader const& loader;
    BridgeEndpoint& bridge;
    std::string bridge_key;
    std::shared_ptr<LoopDispatcher> dispatcher;
};

class WebView2View final : public EngineView {
public:
    [[nodiscard]] static Result<std::unique_ptr<EngineView>> create(HWND parent, ViewSettings const& settings,
        ViewIdentity const& identity, WebView2ViewSetup setup);
    ~WebView2View() override;

    // The controller draws into the parent: the view has no window of its own.
    NativeView native_view() override { return {}; }
    // The Win32 backend asks for neither: a file dropped on the view and the
    // reload keys stay WebView2's own, and our failure pages try again on
    // their own timer and button (webview2_failure_pages).
    void take_file_drags(FileDragHandler) override { }
    void reload() override { }

    void place(ViewArea const& area) override;
    void window_moved() override;
    void window_showing(WindowShowing showing) override;

    struct State;

private:
    explicit WebView2View(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }
    // The engine's handlers hold it weakly: once the view is gone they do nothing.
    std::shared_ptr<State> m_state;
};

}
