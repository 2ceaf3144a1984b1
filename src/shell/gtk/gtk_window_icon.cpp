#include "shell/gtk/gtk_window_icon.h"

#include "glib/glib_handles.h"

namespace tallygrove::shell {

void apply_default_icon(GtkWindow* window, DefaultWindowIcon const& icon)
{
    if (gtk_window_get_icon(window) != nullptr || gtk_window_get_icon_name(window) != nullptr)
        return;
    auto const stride = static_cast<std::size_t>(icon.width) * 4;
    if (icon.width == 0 || icon.rgba.size() != stride * icon.height)
        return;
    // GdkPixbuf holds unpremultiplied RGBA as well, so the bytes go in as they are.
    GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    auto pixbuf = adopt(gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8,
        static_cast<int>(icon.width), static_cast<int>(icon.height), static_cast<int>(stride)));
    g_bytes_unref(bytes);
    gtk_window_set_icon(window, pixbuf.get());
}

}
