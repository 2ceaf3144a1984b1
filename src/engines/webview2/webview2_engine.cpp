// The program's engine: Microsoft's WebView2, through its loader in the
// program's folder. Whether a runtime is available is the loader's own
// answer, so the missing-runtime dialog shows exactly when it could not
// create an environment.

#include "shell/win32/missing_runtime_task_dialog.h"
#include "shell/win32/win32_engine.h"
#include "engines/webview2/webview2_loader.h"
#include "engines/webview2/webview2_view.h"

namespace tallygrove::shell {
namespace {

class WebView2Engine final : public Engine {
public:
    WebView2Engine(WebView2Loader loader, std::shared_ptr<LoopDispatcher> dispatcher)
        : m_loader(std::move(loader))
        , m_dispatcher(std::move(dispatcher))
    {
    }

    // No WebView2 fault leaves the engine unable to show any page: a browser
    // process that ends is brought back, and after a second end the view says
    // so itself. The handler would never be called.
    void on_fault(EngineFaultHandler) override { }

    // The bridge's key and endpoint; WebView2 loads no extension of ours.
    void set_up(EngineSetup setup) override { m_setup = std::move(setup); }

    Result<std::unique_ptr<EngineView>> create_view(ViewSettings const& settings, ViewIdentity const& identity,
        NativeWindow window) override
    {
        // Without a bridge there is no page to serve.
        if (!m_setup || m_setup->bridge == nullptr)
            return make_error("the WebView2 engine was not given the page bridge before its first view");
        return WebView2View::create(window_of(window), settings, identity,
            WebView2ViewSetup { m_loader, *m_setup->bridge, m_setup->bridge_key, m_dispatcher });
    }

private:
    WebView2Loader m_loader;
    std::shared_ptr<LoopDispatcher> m_dispatcher;
    std::optional<EngineSetup> m_setup;
};

}

Result<std::unique_ptr<Engine>> make_engine(std::shared_ptr<LoopDispatcher> dispatcher)
{
    // A loader missing beside the program is a broken installation, not a
    // missing runtime: no dialog would help the user there.
    auto loader = WebView2Loader::load();
    if (!loader)
        return loader.error();
    if (!loader.value().available_runtime()) {
        show_missing_runtime_task_dialog();
        return make_error("the WebView2 Runtime is not installed for this user");
    }
    return std::unique_ptr<Engine>(std::make_unique<WebView2Engine>(std::move(loader).value(), std::move(dispatcher)));
}

}
