#include "shell/gtk/gtk_user_position.h"

namespace tallygrove::shell {

void mark_position_as_users(GtkWindow* window, GeometryHints const& size_limits)
{
    auto geometry = size_limits.geometry;
    gtk_window_set_geometry_hints(window, nullptr, &geometry,
        static_cast<GdkWindowHints>(size_limits.mask | GDK_HINT_USER_POS));
}

}
