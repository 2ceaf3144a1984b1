#pragma once

// Files dragged onto a window go to the shell, which raises enter, over, drop
// and leave events for its pages; the engine never opens a dropped file. The
// engine's view decides which drags are files, and keeps every other drag.

#include "shell/engine.h"
#include "shell/page_events.h"

#include <gtk/gtk.h>
#include <string>

namespace tallygrove::shell {

class FileDropTarget {
public:
    // The window gives the scale of the view's logical pixels.
    FileDropTarget(GtkWidget* window, EngineView& view, std::string label, PageEventChannel& events);
    ~FileDropTarget();
    FileDropTarget(FileDropTarget const&) = delete;
    FileDropTarget& operator=(FileDropTarget const&) = delete;

private:
    void raise(FileDrag const& drag);

    GtkWidget* m_window;
    EngineView& m_view;
    std::string m_label;
    PageEventChannel& m_events;
};

}
