#pragma once

// The test engine: a plain child window that fills its toplevel and loads
// nothing. Test programs link it in place of WebView2, so that the shell and
// the placement memory run on real windows where no engine can run; it is
// never installed.

#include "shell/win32/view_engine.h"

namespace tallygrove::shell {

class TestEngineWindow final : public ChildView {
public:
    [[nodiscard]] static Result<std::unique_ptr<ChildView>> create(HWND parent);
    ~TestEngineWindow() override;
    void fill(RECT const& area) override;

private:
    explicit TestEngineWindow(HWND window)
        : m_window(window)
    {
    }
    HWND m_window;
};

}
