/* Prints the text on the display's clipboard (CLIPBOARD, not PRIMARY) as UTF-8 and exits 0, or exits
 * 1 when the clipboard holds no text. The tests read what a page shows the way a person would copy
 * it: select all, copy, paste. */
#include <gtk/gtk.h>
#include <stdio.h>

int main(int argc, char **argv)
{
    if (!gtk_init_check(&argc, &argv)) {
        fputs("clipboard_text: cannot open the display\n", stderr);
        return 2;
    }
    gchar *text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    if (text == NULL)
        return 1;
    fputs(text, stdout);
    g_free(text);
    return 0;
}
