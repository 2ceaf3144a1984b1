#pragma once

#include "shell/gtk/engine.h"
#include "shell/gtk/glib_handles.h"
#include "shell/webkit/webkit_process_watch.h"

#include <webkit2/webkit2.h>

namespace tallygrove::shell {

class WebKitView final : public EngineView {
public:
    [[nodiscard]] static Result<std::unique_ptr<EngineView>> create(WebKitWebContext* context,
        ViewSettings const& settings, EngineFaultHandler on_fault);
    ~WebKitView() override;

    GtkWidget* widget() override { return GTK_WIDGET(m_view.get()); }
    void take_file_drags(FileDragHandler handler) override;

private:
    explicit WebKitView(GObjectHandle<WebKitWebView> view);

    GObjectHandle<WebKitWebView> m_view;
    gulong m_zoom_lock { 0 };
    // After the view, so that it goes first.
    std::unique_ptr<WebProcessWatch> m_process_watch;
};

}
