// The engine of the program itself: WebView2. This build carries no WebView2
// SDK, so it can tell whether the runtime is installed but cannot make a view;
// it says so rather than show a window without the application in it.

#include "shell/win32/missing_runtime_task_dialog.h"
#include "shell/win32/view_engine.h"
#include "shell/win32/webview2_detection.h"

namespace tallygrove::shell {
namespace {

class WebView2Engine final : public ViewEngine {
public:
    std::optional<Error> check_runtime() override
    {
        auto version = installed_webview2_runtime();
        if (!version) {
            show_missing_runtime_task_dialog();
            return make_error("the WebView2 Runtime is not installed for this user");
        }
        m_runtime_version = *version;
        return std::nullopt;
    }

    Result<std::unique_ptr<ChildView>> create_view(HWND, WindowDefinition const&) override
    {
        return make_error("this build has no WebView2 view (it was built without the WebView2 SDK), "
                          "so it cannot show the application with the WebView2 Runtime "
            + m_runtime_version + " that is installed");
    }

private:
    std::string m_runtime_version;
};

}

std::unique_ptr<ViewEngine> make_view_engine(ViewEngineContext)
{
    return std::make_unique<WebView2Engine>();
}

}
