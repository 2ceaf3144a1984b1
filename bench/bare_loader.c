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
#include "bare_view_setup.h"

#include <stdio.h>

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

int main(int argc, char **argv)
{
    gtk_init(&argc, &argv);

    BareViewOptions options;
    if (!bare_view_parse_arguments(argc, argv, &options))
        return 2;

    WebKitWebContext *context = bare_view_make_context(PROFILE_NAME, options.sandbox);
    GtkWidget *window = bare_view_make_window("Tallygrove bare loader");
    GtkWidget *view = webkit_web_view_new_with_context(context);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
    bare_view_run(window, view, options.url);

    g_object_unref(context);
    return 0;
}
