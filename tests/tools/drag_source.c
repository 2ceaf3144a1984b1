/* drag_source FILE: a small window whose whole area is an XDND drag source offering FILE as a
 * file:// URI (text/uri-list, copy). Integration tests drive a real drag from it with xdotool, so
 * the drop reaches the program under test the way a file manager's would.
 *
 * It prints "ready" once its window is mapped, then one line per drag stage (drag-begin,
 * drag-data-get, drag-failed REASON, drag-end dropped|refused), so a test can tell a drag that never
 * started from one the target refused. */
#include <gtk/gtk.h>
#include <stdio.h>

enum { WINDOW_X = 10, WINDOW_Y = 10, WINDOW_WIDTH = 200, WINDOW_HEIGHT = 120 };

static void say(const char *line)
{
    printf("%s\n", line);
    fflush(stdout);
}

static gboolean on_map(GtkWidget *widget, GdkEvent *event, gpointer data)
{
    (void)widget;
    (void)event;
    (void)data;
    say("ready");
    return FALSE;
}

static void on_drag_begin(GtkWidget *widget, GdkDragContext *context, gpointer data)
{
    (void)widget;
    (void)context;
    (void)data;
    say("drag-begin");
}

static void on_drag_data_get(GtkWidget *widget, GdkDragContext *context, GtkSelectionData *selection,
                             guint info, guint time, gpointer uri)
{
    (void)widget;
    (void)context;
    (void)info;
    (void)time;
    gchar *uris[] = {uri, NULL};
    gtk_selection_data_set_uris(selection, uris);
    say("drag-data-get");
}

static void on_drag_end(GtkWidget *widget, GdkDragContext *context, gpointer data)
{
    (void)widget;
    (void)data;
    /* Whether the target took the drop: a refused drop ends the drag just the same. */
    printf("drag-end %s\n", gdk_drag_drop_succeeded(context) ? "dropped" : "refused");
    fflush(stdout);
}

static gboolean on_drag_failed(GtkWidget *widget, GdkDragContext *context, GtkDragResult result,
                               gpointer data)
{
    (void)widget;
    (void)context;
    (void)data;
    printf("drag-failed %d\n", (int)result);
    fflush(stdout);
    return FALSE;
}

int main(int argc, char **argv)
{
    gtk_init(&argc, &argv);
    if (argc != 2) {
        fprintf(stderr, "usage: drag_source FILE\n");
        return 2;
    }

    GError *error = NULL;
    gchar *absolute = g_canonicalize_filename(argv[1], NULL);
    gchar *uri = g_filename_to_uri(absolute, NULL, &error);
    g_free(absolute);
    if (uri == NULL) {
        fprintf(stderr, "drag_source: %s\n", error->message);
        g_error_free(error);
        return 2;
    }

    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "drag source");
    gtk_window_set_default_size(GTK_WINDOW(window), WINDOW_WIDTH, WINDOW_HEIGHT);
    /* Moving before the first show sets the user-position hint, which openbox honours. */
    gtk_window_move(GTK_WINDOW(window), WINDOW_X, WINDOW_Y);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    g_signal_connect(window, "map-event", G_CALLBACK(on_map), NULL);

    /* An event box because a bare label has no window of its own to receive the button press. */
    GtkWidget *source = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(source), gtk_label_new("drag me"));
    gtk_container_add(GTK_CONTAINER(window), source);

    static const GtkTargetEntry targets[] = {{(gchar *)"text/uri-list", 0, 0}};
    gtk_drag_source_set(source, GDK_BUTTON1_MASK, targets, G_N_ELEMENTS(targets), GDK_ACTION_COPY);
    g_signal_connect(source, "drag-begin", G_CALLBACK(on_drag_begin), NULL);
    g_signal_connect(source, "drag-data-get", G_CALLBACK(on_drag_data_get), uri);
    g_signal_connect(source, "drag-end", G_CALLBACK(on_drag_end), NULL);
    g_signal_connect(source, "drag-failed", G_CALLBACK(on_drag_failed), NULL);

    gtk_widget_show_all(window);
    gtk_main();
    g_free(uri);
    return 0;
}
