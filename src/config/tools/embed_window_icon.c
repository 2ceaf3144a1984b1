/*
 * Build tool: decodes the 32 px icon image and writes its pixels as a C++
 * source, so that the window icon compiled into the program is always the
 * image the icon group carries.
 *
 * Usage: embed_window_icon INPUT.png OUTPUT.cpp
 */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <stdio.h>

#define SIZE 32

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s INPUT.png OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    GError *error = NULL;
    GdkPixbuf *image = gdk_pixbuf_new_from_file(argv[1], &error);
    if (image == NULL) {
        fprintf(stderr, "%s: %s\n", argv[1], error->message);
        g_error_free(error);
        return 1;
    }
    /* GdkPixbuf keeps alpha unpremultiplied, in the byte order red, green, blue, alpha. */
    if (gdk_pixbuf_get_width(image) != SIZE || gdk_pixbuf_get_height(image) != SIZE
        || gdk_pixbuf_get_n_channels(image) != 4 || !gdk_pixbuf_get_has_alpha(image)
        || gdk_pixbuf_get_bits_per_sample(image) != 8) {
        fprintf(stderr, "%s: not a %dx%d image with 8-bit RGBA\n", argv[1], SIZE, SIZE);
        g_object_unref(image);
        return 1;
    }
    FILE *out = fopen(argv[2], "w");
    if (out == NULL) {
        perror(argv[2]);
        g_object_unref(image);
        return 1;
    }
    const guchar *pixels = gdk_pixbuf_read_pixels(image);
    int stride = gdk_pixbuf_get_rowstride(image);
    fprintf(out, "// Generated from %s by embed_window_icon; do not edit.\n", argv[1]);
    fprintf(out, "#include \"config/default_window_icon.h\"\n\n#include <array>\n\n");
    fprintf(out, "namespace tallygrove {\nnamespace {\n\n");
    fprintf(out, "constexpr std::array<std::uint8_t, %d> pixels {\n", SIZE * SIZE * 4);
    for (int y = 0; y < SIZE; y++) {
        const guchar *row = pixels + y * stride;
        for (int x = 0; x < SIZE * 4; x++)
            fprintf(out, "%s%u,", x % 16 == 0 ? "\n    " : " ", row[x]);
    }
    fprintf(out, "\n};\n\n}\n\nstd::span<std::uint8_t const> compiled_in_window_icon_pixels()\n"
                 "{\n    return pixels;\n}\n\n}\n");
    int failed = ferror(out) | fclose(out);
    g_object_unref(image);
    return failed ? 1 : 0;
}
