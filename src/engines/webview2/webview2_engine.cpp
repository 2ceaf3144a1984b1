// The program's engine: Microsoft's WebView2, through its loader in the
// program's folder. Whether a runtime is available is the loader's own
// answer, so the missing-runtime dialog shows exactly when it could not
// create an environment.

#include "shell/win32/missing_runtime_task_dialog.h"
#include "shell/win32/view_engine.h"
#include "engines/webview2/webview2_loader.h"
#include "engines/webview2/webview2_view.h"

namespace tallygrove::shell {
namespace {

class WebView2Engine final : public ViewEngine {
public:
    explicit WebView2Engine(ViewEngineContext context)
        : m_context(std::move(context))
    {
    }

    std::optional<Error> check_runtime() override
    {
        // A loader missing beside the program is a broken installation, not
        // a missing runtime: no dialog would help the user there.
        auto loader = WebView2Loader::load();
        if (!loader)
            return loader.error();
        if (!loader.value().available_runtime()) {
            show_missing_runtime_task_dialog();
            return make_error("the WebView2 Runtime is not installed for this user");
        }
        m_loader.emplace(std::move(loader).value());
        return std::nullopt;
    }

    Result<std::unique_ptr<ChildView>> create_view(HWND parent, WindowDefinition const& definition) override
    {
        return WebView2View::create(parent, definition, WebView2ViewSetup { *m_loader, m_context });
    }

private:
    ViewEngineContext m_context;
    std::optional<WebView2Loader> m_loader;
};

}

std::unique_ptr<ViewEngine> make_view_engine(ViewEngineContext context)
{
    return std::make_unique<WebView2Engine>(std::move(context));
}

}
