/* The bridge benchmark's floor: a bare GTK window + WebKitWebView, with the
 * bare loader's engine configuration, whose page posts to a script-message
 * handler with reply. The handler refuses every message at once, so a round
 * trip costs only the engine's own message passing: the cheapest way a page
 * can ask the UI process something and hear back.
 *
 * Usage: tallygrove-bare-reply-view [--no-sandbox] URL
 * The page reaches the handler as window.webkit.messageHandlers.bench. */

#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <webkit2/webkit2.h>

#define PROFILE_NAME "tallygrove-bare-reply-view"
#define HANDLER_NAME "bench"

static gboolean on_message(WebKitUserContentManager *manager, JSCValue *value, WebKitScriptMessageReply *reply,
                           gpointer user_data)
{
    (void)manager;
    (void)value;
    (void)user_data;
    /* The same refusal the program gives the benchmark's requests. */
    webkit_script_message_reply_return_error_message(reply, "Command greet not found");
    return TRUE;
}

static WebKitWebContext *make_context(gboolean sandbox)
{
    char *data_dir = g_build_filename(g_get_user_data_dir(), PROFILE_NAME, NULL);
    char *cache_dir = g_build_filename(g_get_user_cache_dir(), PROFILE_NAME, NULL);
    char *cookie_file = g_build_filename(data_dir, "cookies.sqlite", NULL);

    WebKitWebsiteDataManager *manager = webkit_website_data_manager_new(
        "base-data-directory", data_dir, "base-cache-directory", cache_dir, NULL);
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
    WebKitUserContentManager *content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-with-reply-received::" HANDLER_NAME, G_CALLBACK(on_message), NULL);
    /* NULL: the page's own script world. */
    webkit_user_content_manager_register_script_message_handler_with_reply(content, HANDLER_NAME, NULL);

    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Tallygrove bare reply view");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

    GtkWidget *view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", content, NULL));
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
    gtk_widget_show_all(window);
    gtk_main();

    g_object_unref(content);
    g_object_unref(context);
    return 0;
}
