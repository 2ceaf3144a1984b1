#pragma once

// Takes file drags away from the engine: files dropped onto a window go to
// the shell, which raises enter, over, drop and leave events for its pages,
// and the engine never navigates to a dropped file.

#include "shell/page_events.h"

#include <gtk/gtk.h>
#include <string>
#include <vector>

namespace tallygrove::shell {

class FileDropTarget {
public:
    FileDropTarget(GtkWidget* window, GtkWidget* engine_widget, std::string label, PageEventChannel& events);
    ~FileDropTarget();
    FileDropTarget(FileDropTarget const&) = delete;
    FileDropTarget& operator=(FileDropTarget const&) = delete;

private:
    enum class AwaitedData { None, ForEnter, ForDrop };

    static gboolean on_motion(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer self);
    static void on_leave(GtkWidget*, GdkDragContext*, guint time, gpointer self);
    static gboolean on_drop(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer self);
    static void on_data(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData*, guint info, guint time,
        gpointer self);
    static gboolean emit_deferred_leave(gpointer self);

    void emit(DragPhase phase, std::vector<std::string> paths, gint x, gint y);
    void request_files(GdkDragContext* context, guint time, AwaitedData purpose);

    GtkWidget* m_window;
    std::string m_label;
    PageEventChannel& m_events;
    std::vector<gulong> m_handlers;
    guint m_pending_leave { 0 };
    bool m_inside { false };
    AwaitedData m_awaited { AwaitedData::None };
};

}
