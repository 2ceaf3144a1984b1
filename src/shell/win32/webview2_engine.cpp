// The engine of the program itself: WebView2. This build carries no WebView2
// SDK, so it can tell whether the runtime is installed but cannot make a view;
// it says so rather than show a window without the application in it.

#include "shell/win32/missing_runtime_task_dialog.h"
#include "shell/win32/webview2_detection.h"
#include "shell/win32/win32_engine.h"

namespace tallygrove::shell {
namespace {

class WebView2Engine final : public Engine {
public:
    explicit WebView2Engine(std::string runtime_version)
        : m_runtime_version(std::move(runtime_version))
    {
    }

    // It makes no view, so it has no fault to report and no bridge to carry.
    void on_fault(EngineFaultHandler) override { }
    void set_up(EngineSetup) override { }

    Result<std::unique_ptr<EngineView>> create_view(ViewSettings const&, ViewIdentity const&, NativeWindow) override
    {
        return make_error("this build has no WebView2 view (it was built without the WebView2 SDK), "
                          "so it cannot show the application with the WebView2 Runtime "
            + m_runtime_version + " that is installed");
    }

private:
    std::string m_runtime_version;
};

}

Result<std::unique_ptr<Engine>> make_engine(std::shared_ptr<LoopDispatcher>)
{
    auto version = installed_webview2_runtime();
    if (!version) {
        show_missing_runtime_task_dialog();
        return make_error("the WebView2 Runtime is not installed for this user");
    }
    return std::unique_ptr<Engine>(std::make_unique<WebView2Engine>(*version));
}

}
