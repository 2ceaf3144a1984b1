/*
 * tallygrove-bare-loader: the yardstick for the startup benchmark.
 *
 * One GTK 3 window holding one WebKitWebView and nothing else, with the
 * same engine configuration as tallygrove (persistent website data manager,
 * SQLite cookie storage, web-process sandbox). Anything tallygrove costs
 * beyond this program is the cost of tallygrove's own code, which is what
 * the benchmark wants to isolate. Keep it that small.
 *
 * Usage: tallygrove-bare-loader [--no-sandbox] URL
 *
 * It also serves as the positive control of the drag-and-drop test, so
 * WebKit's default drop handling (a dropped file navigates the view) stays
 * untouched here.
 */
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <webkit2/webkit2.h>

#define PROFILE_NAME "tallygrove-bare-loader"

static void on_load_changed(WebKitWebView *view, WebKitLoadEvent event, gpointer user_data)
{
    (void)user_data;
    if (event != WEBKIT_LOAD_FINISHED)
        return;
    const char *uri = webkit_web_view_get_uri(view);
    /* Flushed at once: the caller reads this line while we keep running. */
    printf("load-finished %s\n", uri ? uri : "");
    fflush(stdout);
}

static WebKitWebContext *make_context(gboolean sandbox)
{
    /* g_get_user_data_dir() and g_get_user_cache_dir() already follow
     * $XDG_DATA_HOME / $XDG_CACHE_HOME with the ~/.local/share and ~/.cache
     * fallbacks, the same places tallygrove keeps its profile. */
    char *data_dir = g_build_filename(g_get_user_data_dir(), PROFILE_NAME, NULL);
    char *cache_dir = g_build_filename(g_get_user_cache_dir(), PROFILE_NAME, NULL);
    char *cookie_file = g_build_filename(data_dir, "cookies.sqlite", NULL);

    WebKitWebsiteDataManager *manager = webkit_website_data_manager_new(
        "base-data-directory", data_dir, "base-cache-directory", cache_dir, NULL);
    /* Without this, cookies live in memory only and die with the process. */
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager),
                                                 cookie_file, WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

    WebKitWebContext *context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    /* Must be set before the first web process starts. */
    webkit_web_context_set_sandbox_enabled(context, sandbox);

    g_free(cookie_file);
    g_free(cache_dir);
    g_free(data_dir);
    return context;
}

int main(int argc, char **argv)
{
    gtk_init(&argc, &argv);

    gboolean sandbox = TRUE;
    const char *url = NULL;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--no-sandbox") == 0)
            sandbox = FALSE;
        else if (url == NULL)
            url = argv[i];
    }
    if (url == NULL) {
        fprintf(stderr, "usage: %s [--no-sandbox] URL\n", argv[0]);
        return 2;
    }

    WebKitWebContext *context = make_context(sandbox);

    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Tallygrove bare loader");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

    GtkWidget *view = webkit_web_view_new_with_context(context);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
    gtk_container_add(GTK_CONTAINER(window), view);

    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
    gtk_widget_show_all(window);
    gtk_main();

    g_object_unref(context);
    return 0;
}
