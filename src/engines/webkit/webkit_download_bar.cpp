#include "engines/webkit/webkit_download_bar.h"

#include "glib/glib_handles.h"
#include "glib/glib_callback_guard.h"
#include "shell/translation.h"

namespace tallygrove::shell {
namespace {

enum BarResponse : int {
    OpenFile = 1,
    ShowInFolder = 2,
};

constexpr char file_key[] = "tallygrove-downloaded-file";
constexpr char hide_timer_key[] = "tallygrove-hide-timer";
// Long enough to read the bar and reach for its buttons.
constexpr guint finished_bar_seconds = 12;

std::string message_of(DownloadNews const& news)
{
    return download_message(news.stage, news.name, news.folder.filename().string());
}

std::string file_of(GtkWidget* bar)
{
    auto* file = static_cast<char const*>(g_object_get_data(G_OBJECT(bar), file_key));
    return file != nullptr ? file : "";
}

void launch_default_for(std::string const& path, char const* what)
{
    GCharHandle uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    GError* raw_error = nullptr;
    if (uri && !g_app_info_launch_default_for_uri(uri.get(), nullptr, &raw_error)) {
        GErrorHandle error(raw_error);
        report_failure(what, error->message);
    }
}

void open_file(GtkWidget* bar)
{
    if (auto file = file_of(bar); !file.empty())
        launch_default_for(file, "cannot open the downloaded file");
}

// The desktop's file manager shows the folder with the file selected
// (org.freedesktop.FileManager1.ShowItems); a desktop without one opens the
// folder with its default handler instead.
void on_shown_in_folder(GObject* bus, GAsyncResult* result, gpointer data)
{
    GCharHandle file(static_cast<gchar*>(data));
    GError* raw_error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw_error);
    if (reply != nullptr) {
        g_variant_unref(reply);
        return;
    }
    GErrorHandle error(raw_error);
    guard_callback("showing a download in its folder", [&] {
        GCharHandle folder(g_path_get_dirname(file.get()));
        launch_default_for(folder.get(), "cannot open the download folder");
    });
}

void show_in_folder(GtkWidget* bar)
{
    auto file = file_of(bar);
    if (file.empty())
        return;
    GCharHandle uri(g_filename_to_uri(file.c_str(), nullptr, nullptr));
    GError* raw_error = nullptr;
    auto bus = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
    GErrorHandle error(raw_error);
    if (!bus || !uri) {
        GCharHandle folder(g_path_get_dirname(file.c_str()));
        launch_default_for(folder.get(), "cannot open the download folder");
        return;
    }
    char const* items[] = { uri.get(), nullptr };
    g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", items, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_shown_in_folder, g_strdup(file.c_str()));
}

bool has_focus_inside(GtkWidget* bar)
{
    auto* window = gtk_widget_get_toplevel(bar);
    if (!GTK_IS_WINDOW(window))
        return false;
    auto* focus = gtk_window_get_focus(GTK_WINDOW(window));
    return focus != nullptr && (focus == bar || gtk_widget_is_ancestor(focus, bar));
}

struct HideLater {
    ViewBars* bars;
    GtkWidget* bar;
};

// A finished download's bar goes by itself, unless the user is in it.
gboolean on_hide_due(gpointer data)
{
    auto& later = *static_cast<HideLater*>(data);
    bool keep = false;
    guard_callback("hiding a finished download's bar", [&] {
        keep = has_focus_inside(later.bar);
        if (!keep) {
            // The timer ends here; the bar must not remove it again.
            g_object_steal_data(G_OBJECT(later.bar), hide_timer_key);
            later.bars->hide_bar(BarSlot::Downloads, later.bar);
        }
    });
    return keep ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void remove_source(gpointer id)
{
    g_source_remove(GPOINTER_TO_UINT(id));
}

void hide_later(ViewBars& bars, GtkWidget* bar)
{
    auto id = g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, finished_bar_seconds, on_hide_due,
        new HideLater { &bars, bar }, [](gpointer data) { delete static_cast<HideLater*>(data); });
    // A bar replaced or closed sooner takes its timer with it.
    g_object_set_data_full(G_OBJECT(bar), hide_timer_key, GUINT_TO_POINTER(id), remove_source);
}

void on_response(GtkInfoBar* bar, int response, gpointer data)
{
    guard_callback("answering the download bar", [&] {
        if (response == OpenFile) {
            open_file(GTK_WIDGET(bar));
            return;
        }
        if (response == ShowInFolder) {
            show_in_folder(GTK_WIDGET(bar));
            return;
        }
        // Dismissed: × or Escape.
        static_cast<ViewBars*>(data)->hide(BarSlot::Downloads);
    });
}

}

void show_download_bar(ViewBars& bars, DownloadNews const& news)
{
    auto* bar = gtk_info_bar_new();
    auto* info = GTK_INFO_BAR(bar);
    gtk_info_bar_set_message_type(info,
        news.stage == DownloadStage::Failed ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO);
    auto* label = gtk_label_new(message_of(news).c_str());
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
    gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(info)), label);
    if (news.stage == DownloadStage::Finished) {
        gtk_info_bar_add_button(info, tr("_Open"), OpenFile);
        gtk_info_bar_add_button(info, tr("Show in _Folder"), ShowInFolder);
        g_object_set_data_full(G_OBJECT(bar), file_key, g_strdup((news.folder / news.name).c_str()), g_free);
    }
    g_signal_connect(bar, "response", G_CALLBACK(on_response), &bars);
    bars.show(BarSlot::Downloads, bar, BarClosing::ByTheUser);
    if (news.stage == DownloadStage::Finished)
        hide_later(bars, bar);
}

}
