#pragma once

#include "shell/engine.h"
#include "glib/glib_handles.h"
#include "engines/webkit/webkit_bridge_scheme.h"
#include "engines/webkit/webkit_sandbox_abort.h"

#include <map>
#include <string>
#include <webkit2/webkit2.h>

namespace tallygrove::shell {

// WebKitGTK behind the engine boundary. Views that share a profile folder
// share one web context, so one network process serves them all.
class WebKitEngine final : public Engine {
public:
    void on_fault(EngineFaultHandler handler) override { m_on_fault = std::move(handler); }
    void set_up(EngineSetup setup) override;
    [[nodiscard]] Result<std::unique_ptr<EngineView>> create_view(ViewSettings const& settings,
        ViewIdentity const& identity, NativeWindow window) override;

private:
    WebKitWebContext* context_for(ViewSettings const& settings);
    void prepare_bridge(WebKitWebContext* context);

    std::optional<EngineSetup> m_setup;
    std::unique_ptr<BridgeScheme> m_scheme;

    std::map<std::string, GObjectHandle<WebKitWebContext>> m_contexts;
    EngineFaultHandler m_on_fault;
    SandboxAbortCatch m_sandbox_abort_catch { m_on_fault };
};

}
