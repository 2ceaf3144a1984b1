#pragma once

// Events the shell raises for a window's pages (the drag-and-drop events,
// for instance). Pages reach this channel only through the page bridge,
// which decides whether they may listen; native listeners subscribe here.

#include "shell/geometry.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tallygrove::shell {

enum class DragPhase { Enter, Over, Drop, Leave };

struct DragEvent {
    std::string window_label;
    DragPhase phase { DragPhase::Enter };
    // Paths of the dragged files; empty for Over and Leave.
    std::vector<std::string> paths;
    // Pointer position inside the window's content area, physical pixels.
    PhysicalPosition position;
};

char const* drag_event_name(DragPhase phase);

class PageEventChannel {
public:
    using DragListener = std::function<void(DragEvent const&)>;

    void listen(DragListener listener);
    // Calls every listener in turn; one that throws is reported on standard
    // error and does not keep the event from the others. Never throws.
    void emit(DragEvent const& event) noexcept;

private:
    std::mutex m_listeners_lock;
    std::vector<DragListener> m_listeners;
};

}
