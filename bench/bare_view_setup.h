/* The set-up the bare benchmark programs share: their command line, a web
 * context with tallygrove's engine configuration (persistent website data
 * manager, SQLite cookie storage, web-process sandbox), and a window that
 * holds one view. Each program adds only what it measures. */
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

typedef struct {
    gboolean sandbox;
    const char *url;
} BareViewOptions;

/* Reads "[--no-sandbox] URL". Without a URL it prints the usage and returns
 * FALSE. */
gboolean bare_view_parse_arguments(int argc, char **argv, BareViewOptions *options);

/* A web context whose data and cache live in folders named `profile_name`
 * under the user's data and cache folders. The caller owns it. */
WebKitWebContext *bare_view_make_context(const char *profile_name, gboolean sandbox);

/* A 1280x800 window titled `title` whose closing ends the main loop. */
GtkWidget *bare_view_make_window(const char *title);

/* Puts `view` in `window`, loads `url` and runs the main loop until the
 * window closes. */
void bare_view_run(GtkWidget *window, GtkWidget *view, const char *url);
