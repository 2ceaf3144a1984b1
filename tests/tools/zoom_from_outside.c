/* A GTK module that changes the zoom level of every web view in the process it is loaded into
 * (GTK_MODULES=/path/to/libzoom_from_outside.so), the way code in the process that is not the
 * program's own can: GTK modules, an accessibility tool among them, or a future default binding of
 * the engine. The engine itself binds no zoom key, so this is the path that shows whether a zoom
 * lock holds.
 *
 * On SIGUSR2 it asks each web view for ZOOM_ASKED through the view's "zoom-level" property and
 * prints one line per view to stderr, "zoom-from-outside: asked 2.00, the view holds H", or
 * "zoom-from-outside: no web view" when there is none. The signal is taken on the main loop, so
 * the request runs on the thread that owns the views. SIGUSR1 is not free: JavaScriptCore takes it
 * for its garbage collector. */
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <stdio.h>

#define ZOOM_ASKED 2.0

typedef struct {
    GType web_view_type;
    int views;
} Search;

static void zoom_views_in(GtkWidget *widget, gpointer data)
{
    Search *search = data;
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, search->web_view_type)) {
        double held = 0.0;
        g_object_set(widget, "zoom-level", ZOOM_ASKED, NULL);
        g_object_get(widget, "zoom-level", &held, NULL);
        fprintf(stderr, "zoom-from-outside: asked %.2f, the view holds %.2f\n", ZOOM_ASKED, held);
        ++search->views;
    }
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), zoom_views_in, data);
}

static gboolean on_usr2(gpointer data)
{
    (void)data;
    /* The program may load the engine late, so its type is looked up only now. */
    Search search = { g_type_from_name("WebKitWebView"), 0 };
    if (search.web_view_type != 0) {
        GList *toplevels = gtk_window_list_toplevels();
        for (GList *item = toplevels; item != NULL; item = item->next)
            zoom_views_in(GTK_WIDGET(item->data), &search);
        g_list_free(toplevels);
    }
    if (search.views == 0)
        fprintf(stderr, "zoom-from-outside: no web view\n");
    fflush(stderr);
    return G_SOURCE_CONTINUE;
}

G_MODULE_EXPORT void gtk_module_init(gint *argc, gchar ***argv)
{
    (void)argc;
    (void)argv;
    g_unix_signal_add(SIGUSR2, on_usr2, NULL);
}
