#pragma once

// One WebView2 view filling its toplevel's client area. The engine makes
// its environment and controller asynchronously, on this thread's message
// loop: the view exists at once, and follows its window's size, position
// and visibility from the moment the controller comes. A failure to make
// either ends the program as a start-up failure.

#include "engines/webview2/webview2_loader.h"
#include "shell/win32/view_engine.h"

#include <memory>

namespace tallygrove::shell {

struct WebView2ViewSetup {
    WebView2Loader const& loader;
    ViewEngineContext const& context;
};

class WebView2View final : public ChildView {
public:
    [[nodiscard]] static Result<std::unique_ptr<ChildView>> create(HWND parent, WindowDefinition const& definition,
        WebView2ViewSetup setup);
    ~WebView2View() override;

    void fill(RECT const& area) override;
    void parent_moved() override;
    void set_minimized(bool minimized) override;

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
