#include "engines/webkit/webkit_zoom_lock.h"

#include "glib/glib_callback_guard.h"

namespace tallygrove::shell {
namespace {

void on_zoom_level_changed(WebKitWebView* view, GParamSpec*, gpointer)
{
    guard_callback("holding the zoom level", [view] {
        if (webkit_web_view_get_zoom_level(view) != 1.0)
            webkit_web_view_set_zoom_level(view, 1.0);
    });
}

}

gulong lock_zoom_level(WebKitWebView* view)
{
    return g_signal_connect(view, "notify::zoom-level", G_CALLBACK(on_zoom_level_changed), nullptr);
}

}
