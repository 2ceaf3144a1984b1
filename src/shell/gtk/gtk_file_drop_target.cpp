#include "shell/gtk/gtk_file_drop_target.h"

#include "shell/gtk/glib_handles.h"
#include "shell/gtk/gtk_callback_guard.h"

#include <utility>

namespace tallygrove::shell {
namespace {

GtkTargetEntry const file_targets[] = { { const_cast<gchar*>("text/uri-list"), 0, 0 } };

std::vector<std::string> paths_of(GtkSelectionData* selection)
{
    std::vector<std::string> paths;
    gchar** uris = gtk_selection_data_get_uris(selection);
    for (gchar** uri = uris; uri != nullptr && *uri != nullptr; ++uri) {
        GCharHandle path(g_filename_from_uri(*uri, nullptr, nullptr));
        if (path)
            paths.emplace_back(path.get());
    }
    g_strfreev(uris);
    return paths;
}

}

FileDropTarget::FileDropTarget(GtkWidget* window, GtkWidget* engine_widget, std::string label, PageEventChannel& events)
    : m_window(window)
    , m_label(std::move(label))
    , m_events(events)
{
    gtk_drag_dest_unset(engine_widget);
    gtk_drag_dest_set(window, static_cast<GtkDestDefaults>(0), file_targets, G_N_ELEMENTS(file_targets),
        GDK_ACTION_COPY);
    m_handlers = {
        g_signal_connect(window, "drag-motion", G_CALLBACK(on_motion), this),
        g_signal_connect(window, "drag-leave", G_CALLBACK(on_leave), this),
        g_signal_connect(window, "drag-drop", G_CALLBACK(on_drop), this),
        g_signal_connect(window, "drag-data-received", G_CALLBACK(on_data), this),
    };
}

FileDropTarget::~FileDropTarget()
{
    for (auto handler : m_handlers)
        g_signal_handler_disconnect(m_window, handler);
    if (m_pending_leave != 0)
        g_source_remove(m_pending_leave);
}

void FileDropTarget::emit(DragPhase phase, std::vector<std::string> paths, gint x, gint y)
{
    auto scale = gtk_widget_get_scale_factor(m_window);
    m_events.emit(DragEvent { m_label, phase, std::move(paths), PhysicalPosition { x * scale, y * scale } });
}

void FileDropTarget::request_files(GdkDragContext* context, guint time, AwaitedData purpose)
{
    m_awaited = purpose;
    gtk_drag_get_data(m_window, context, gdk_atom_intern_static_string("text/uri-list"), time);
}

gboolean FileDropTarget::on_motion(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time, gpointer data)
{
    guard_callback("handling a drag motion", [&] {
        auto& self = *static_cast<FileDropTarget*>(data);
        if (self.m_pending_leave != 0) {
            // The pointer came back before the leave was delivered: still inside.
            g_source_remove(self.m_pending_leave);
            self.m_pending_leave = 0;
        }
        if (!self.m_inside) {
            self.m_inside = true;
            self.request_files(context, time, AwaitedData::ForEnter);
        } else {
            self.emit(DragPhase::Over, {}, x, y);
        }
        gdk_drag_status(context, GDK_ACTION_COPY, time);
    });
    return TRUE;
}

void FileDropTarget::on_leave(GtkWidget*, GdkDragContext*, guint, gpointer data)
{
    guard_callback("handling a drag leave", [&] {
        // GTK sends a leave just before every drop, so the leave waits a turn of
        // the loop and is dropped when a drop follows.
        auto& self = *static_cast<FileDropTarget*>(data);
        if (self.m_inside && self.m_pending_leave == 0)
            self.m_pending_leave = g_idle_add(emit_deferred_leave, data);
    });
}

gboolean FileDropTarget::emit_deferred_leave(gpointer data)
{
    guard_callback("raising a drag leave", [&] {
        auto& self = *static_cast<FileDropTarget*>(data);
        self.m_pending_leave = 0;
        if (self.m_inside && self.m_awaited != AwaitedData::ForDrop) {
            self.m_inside = false;
            self.emit(DragPhase::Leave, {}, 0, 0);
        }
    });
    return G_SOURCE_REMOVE;
}

gboolean FileDropTarget::on_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer data)
{
    guard_callback("handling a drop", [&] {
        auto& self = *static_cast<FileDropTarget*>(data);
        self.request_files(context, time, AwaitedData::ForDrop);
    });
    return TRUE;
}

void FileDropTarget::on_data(GtkWidget*, GdkDragContext* context, gint x, gint y, GtkSelectionData* selection, guint,
    guint time, gpointer data)
{
    auto& self = *static_cast<FileDropTarget*>(data);
    auto awaited = std::exchange(self.m_awaited, AwaitedData::None);
    if (awaited == AwaitedData::ForEnter) {
        guard_callback("raising a drag enter", [&] { self.emit(DragPhase::Enter, paths_of(selection), x, y); });
    } else if (awaited == AwaitedData::ForDrop) {
        self.m_inside = false;
        bool delivered = false;
        guard_callback("raising a drop", [&] {
            self.emit(DragPhase::Drop, paths_of(selection), x, y);
            delivered = true;
        });
        // The source waits for an answer whatever happened here.
        gtk_drag_finish(context, delivered, FALSE, time);
    }
}
}
