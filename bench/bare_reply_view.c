/* The bridge benchmark's floor: a bare GTK window + WebKitWebView, with the
 * bare loader's engine configuration (bare_view_setup.c), whose page posts to
 * a script-message handler with reply. The handler refuses every message at
 * once, so a round trip costs only the engine's own message passing: the
 * cheapest way a page can ask the UI process something and hear back.
 *
 * Usage: tallygrove-bare-reply-view [--no-sandbox] URL
 * The page reaches the handler as window.webkit.messageHandlers.bench. */

#include "bare_view_setup.h"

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

int main(int argc, char **argv)
{
    gtk_init(&argc, &argv);

    BareViewOptions options;
    if (!bare_view_parse_arguments(argc, argv, &options))
        return 2;

    WebKitWebContext *context = bare_view_make_context(PROFILE_NAME, options.sandbox);
    WebKitUserContentManager *content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-with-reply-received::" HANDLER_NAME, G_CALLBACK(on_message), NULL);
    /* NULL: the page's own script world. */
    webkit_user_content_manager_register_script_message_handler_with_reply(content, HANDLER_NAME, NULL);

    GtkWidget *window = bare_view_make_window("Tallygrove bare reply view");
    GtkWidget *view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", content, NULL));
    bare_view_run(window, view, options.url);

    g_object_unref(content);
    g_object_unref(context);
    return 0;
}
