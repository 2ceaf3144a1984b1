#include "shell/win32/test_engine_window.h"

#include "platform/windows_error.h"
#include "platform/windows_text.h"
#include "shell/win32/win32_window_class.h"

namespace tallygrove::shell {
namespace {

constexpr wchar_t window_class_name[] = L"TallygroveTestEngineView";

class TestEngine final : public ViewEngine {
public:
    std::optional<Error> check_runtime() override { return std::nullopt; }
    Result<std::unique_ptr<ChildView>> create_view(HWND parent, WindowDefinition const&) override
    {
        return TestEngineWindow::create(parent);
    }
};

}

Result<std::unique_ptr<ChildView>> TestEngineWindow::create(HWND parent)
{
    if (auto registered = register_window_class(window_class_name, DefWindowProcW, ClassLook::Plain); !registered)
        return registered.error();
    RECT area {};
    GetClientRect(parent, &area);
    HWND window = CreateWindowExW(0, window_class_name, L"", WS_CHILD | WS_VISIBLE, 0, 0, area.right, area.bottom,
        parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr)
        return last_windows_error("CreateWindowExW for the test engine's view");
    return std::unique_ptr<ChildView>(new TestEngineWindow(window));
}

TestEngineWindow::~TestEngineWindow()
{
    // A child goes with its parent; destroyed first, it leaves nothing behind.
    if (IsWindow(m_window))
        DestroyWindow(m_window);
}

void TestEngineWindow::fill(RECT const& area)
{
    MoveWindow(m_window, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
}

std::unique_ptr<ViewEngine> make_view_engine(ViewEngineContext)
{
    return std::make_unique<TestEngine>();
}

}
