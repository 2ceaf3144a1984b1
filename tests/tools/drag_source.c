/* drag_source FILE: a small window whose whole area is an XDND drag source offering FILE as a
 * file:// URI (text/uri-list, copy). Integration tests drive a real drag from it with xdotool, so
 * the drop reaches the program under test the way a file manager's would.
 *
 * drag_source --text TEXT offers plain text instead, as a text editor would; drag_source --link URL
 * offers a web address (text/uri-list and plain text), as a browser's link would.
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

enum { TARGET_URI_LIST, TARGET_TEXT };

static void on_drag_data_get(GtkWidget *widget, GdkDragContext *context, GtkSelectionData *selection,
                             guint info, guint time, gpointer value)
{
    (void)widget;
    (void)context;
    (void)time;
    if (info == TARGET_URI_LIST) {
        gchar *uris[] = {value, NULL};
        gtk_selection_data_set_uris(selection, uris);
    } else {
        gtk_selection_data_set_text(selection, value, -1);
    }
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
    gboolean text = argc == 3 && g_str_equal(argv[1], "--text");
    gboolean link = argc == 3 && g_str_equal(argv[1], "--link");
    if (argc != 2 && !text && !link) {
        fprintf(stderr, "usage: drag_source FILE | --text TEXT | --link URL\n");
        return 2;
    }

    gchar *uri = NULL;
    if (text || link) {
        uri = g_strdup(argv[2]);
    } else {
        GError *error = NULL;
        gchar *absolute = g_canonicalize_filename(argv[1], NULL);
        uri = g_filename_to_uri(absolute, NULL, &error);
        g_free(absolute);
        if (uri == NULL) {
            fprintf(stderr, "drag_source: %s\n", error->message);
            g_error_free(error);
            return 2;
        }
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

    GtkTargetList *targets = gtk_target_list_new(NULL, 0);
    if (!text)
        gtk_target_list_add_uri_targets(targets, TARGET_URI_LIST);
    if (text || link)
        gtk_target_list_add_text_targets(targets, TARGET_TEXT);
    gtk_drag_source_set(source, GDK_BUTTON1_MASK, NULL, 0, GDK_ACTION_COPY);
    gtk_drag_source_set_target_list(source, targets);
    gtk_target_list_unref(targets);
    g_signal_connect(source, "drag-begin", G_CALLBACK(on_drag_begin), NULL);
    g_signal_connect(source, "drag-data-get", G_CALLBACK(on_drag_data_get), uri);
    g_signal_connect(source, "drag-end", G_CALLBACK(on_drag_end), NULL);
    g_signal_connect(source, "drag-failed", G_CALLBACK(on_drag_failed), NULL);

    gtk_widget_show_all(window);
    gtk_main();
    g_free(uri);
    return 0;
}
