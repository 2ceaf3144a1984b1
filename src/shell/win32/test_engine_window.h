#pragma once

// The test engine: a plain child window that fills its toplevel and loads
// nothing. Test programs link it in place of WebView2, so that the shell and
// the placement memory run on real windows where no engine can run; it is
// never installed.

#include "shell/win32/win32_engine.h"

namespace tallygrove::shell {

class TestEngineWindow final : public EngineView {
public:
    [[nodiscard]] static Result<std::unique_ptr<EngineView>> create(HWND parent);
    ~TestEngineWindow() override;

    NativeView native_view() override { return { m_window }; }
    // It shows no page: no drag reaches a page and there is nothing to load again.
    void take_file_drags(FileDragHandler) override { }
    void reload() override { }
    void place(ViewArea const& area) override;

private:
    explicit TestEngineWindow(HWND window)
        : m_window(window)
    {
    }
    HWND m_window;
};

}
