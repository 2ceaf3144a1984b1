#pragma once

#include "shell/gtk/engine.h"
#include "shell/gtk/glib_handles.h"

#include <webkit2/webkit2.h>

namespace tallygrove::shell {

class WebKitView final : public EngineView {
public:
    [[nodiscard]] static Result<std::unique_ptr<EngineView>> create(WebKitWebContext* context,
        ViewSettings const& settings);
    ~WebKitView() override;

    GtkWidget* widget() override { return GTK_WIDGET(m_view.get()); }

private:
    explicit WebKitView(GObjectHandle<WebKitWebView> view);

    GObjectHandle<WebKitWebView> m_view;
    gulong m_zoom_lock { 0 };
};

}
