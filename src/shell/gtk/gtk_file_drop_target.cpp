#include "shell/gtk/gtk_file_drop_target.h"

#include <utility>

namespace tallygrove::shell {

FileDropTarget::FileDropTarget(GtkWidget* window, EngineView& view, std::string label, PageEventChannel& events)
    : m_window(window)
    , m_view(view)
    , m_label(std::move(label))
    , m_events(events)
{
    m_view.take_file_drags([this](FileDrag const& drag) { raise(drag); });
}

FileDropTarget::~FileDropTarget()
{
    // The view may outlive this target by a moment; it must not call back.
    m_view.take_file_drags({});
}

void FileDropTarget::raise(FileDrag const& drag)
{
    auto scale = gtk_widget_get_scale_factor(m_window);
    m_events.emit(DragEvent { m_label, drag.phase, drag.paths, PhysicalPosition { drag.x * scale, drag.y * scale } });
}

}
