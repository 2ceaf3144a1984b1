#include "shell/win32/test_engine_window.h"

#include "platform/windows_error.h"
#include "platform/windows_text.h"
#include "shell/win32/win32_window_class.h"

namespace tallygrove::shell {
namespace {

constexpr wchar_t window_class_name[] = L"TallygroveTestEngineView";

// It needs no runtime, carries no bridge and has no fault to report.
class TestEngine final : public Engine {
public:
    void on_fault(EngineFaultHandler) override { }
    void set_up(EngineSetup) override { }
    Result<std::unique_ptr<EngineView>> create_view(ViewSettings const&, ViewIdentity const&,
        NativeWindow window) override
    {
        return TestEngineWindow::create(window_of(window));
    }
};

}

Result<std::unique_ptr<EngineView>> TestEngineWindow::create(HWND parent)
{
    if (auto registered = register_window_class(window_class_name, DefWindowProcW, ClassLook::Plain); !registered)
        return registered.error();
    RECT area {};
    GetClientRect(parent, &area);
    HWND window = CreateWindowExW(0, window_class_name, L"", WS_CHILD | WS_VISIBLE, 0, 0, area.right, area.bottom,
        parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr)
        return last_windows_error("CreateWindowExW for the test engine's view");
    return std::unique_ptr<EngineView>(new TestEngineWindow(window));
}

TestEngineWindow::~TestEngineWindow()
{
    // A child goes with its parent; destroyed first, it leaves nothing behind.
    if (IsWindow(m_window))
        DestroyWindow(m_window);
}

void TestEngineWindow::place(ViewArea const& area)
{
    MoveWindow(m_window, area.x, area.y, area.width, area.height, TRUE);
}

Result<std::unique_ptr<Engine>> make_engine(std::shared_ptr<LoopDispatcher>)
{
    return std::unique_ptr<Engine>(std::make_unique<TestEngine>());
}

}
