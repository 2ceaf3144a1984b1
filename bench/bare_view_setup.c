#include "bare_view_setup.h"

#include <stdio.h>
#include <string.h>

gboolean bare_view_parse_arguments(int argc, char **argv, BareViewOptions *options)
{
    options->sandbox = TRUE;
    options->url = NULL;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--no-sandbox") == 0)
            options->sandbox = FALSE;
        else if (options->url == NULL)
            options->url = argv[i];
    }
    if (options->url == NULL) {
        fprintf(stderr, "usage: %s [--no-sandbox] URL\n", argv[0]);
        return FALSE;
    }
    return TRUE;
}

WebKitWebContext *bare_view_make_context(const char *profile_name, gboolean sandbox)
{
    /* g_get_user_data_dir() and g_get_user_cache_dir() already follow
     * $XDG_DATA_HOME / $XDG_CACHE_HOME with the ~/.local/share and ~/.cache
     * fallbacks, the same places tallygrove keeps its profile. */
    char *data_dir = g_build_filename(g_get_user_data_dir(), profile_name, NULL);
    char *cache_dir = g_build_filename(g_get_user_cache_dir(), profile_name, NULL);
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

GtkWidget *bare_view_make_window(const char *title)
{
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    return window;
}

void bare_view_run(GtkWidget *window, GtkWidget *view, const char *url)
{
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
    gtk_widget_show_all(window);
    gtk_main();
}
