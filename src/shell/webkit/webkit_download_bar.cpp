#include "shell/webkit/webkit_download_bar.h"

#include "shell/gtk/glib_handles.h"
#include "shell/gtk/gtk_callback_guard.h"
#include "shell/translation.h"

namespace tallygrove::shell {
namespace {

enum BarResponse : int {
    OpenFolder = 1,
};

constexpr char folder_key[] = "tallygrove-download-folder";

std::string format(char const* pattern, std::string const& name, std::string const& folder = {})
{
    GCharHandle text(g_strdup_printf(pattern, name.c_str(), folder.c_str()));
    return text.get();
}

std::string message_of(DownloadNews const& news)
{
    auto folder = news.folder.filename().string();
    switch (news.stage) {
    case DownloadStage::Running:
        /* TRANSLATORS: %1$s is the name of a file being downloaded. */
        return format(tr("Downloading \u201c%1$s\u201d\u2026"), news.name);
    case DownloadStage::Finished:
        /* TRANSLATORS: %1$s is a file name, %2$s the name of the folder it was saved in. */
        return format(tr("\u201c%1$s\u201d was saved in %2$s."), news.name, folder);
    case DownloadStage::Failed:
        /* TRANSLATORS: %1$s is the name of a file whose download failed. */
        return format(tr("\u201c%1$s\u201d could not be downloaded."), news.name);
    }
    return news.name;
}

void open_folder(GtkWidget* bar)
{
    auto* folder = static_cast<char const*>(g_object_get_data(G_OBJECT(bar), folder_key));
    if (folder == nullptr)
        return;
    GCharHandle uri(g_filename_to_uri(folder, nullptr, nullptr));
    GError* raw_error = nullptr;
    if (uri && !g_app_info_launch_default_for_uri(uri.get(), nullptr, &raw_error)) {
        GErrorHandle error(raw_error);
        report_failure("cannot open the download folder", error->message);
    }
}

void on_response(GtkInfoBar* bar, int response, gpointer data)
{
    guard_callback("answering the download bar", [&] {
        if (response == OpenFolder) {
            open_folder(GTK_WIDGET(bar));
            return;
        }
        // Dismissed: its close button, or Escape.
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
    gtk_info_bar_set_show_close_button(info, TRUE);
    auto* label = gtk_label_new(message_of(news).c_str());
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
    gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(info)), label);
    if (news.stage == DownloadStage::Finished) {
        gtk_info_bar_add_button(info, tr("Open Folder"), OpenFolder);
        g_object_set_data_full(G_OBJECT(bar), folder_key, g_strdup(news.folder.c_str()), g_free);
    }
    g_signal_connect(bar, "response", G_CALLBACK(on_response), &bars);
    bars.show(BarSlot::Downloads, bar);
}

}
