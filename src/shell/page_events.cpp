#include "shell/page_events.h"

namespace tallygrove::shell {

char const* drag_event_name(DragPhase phase)
{
    switch (phase) {
    case DragPhase::Enter:
        return "drag-enter";
    case DragPhase::Over:
        return "drag-over";
    case DragPhase::Drop:
        return "drag-drop";
    case DragPhase::Leave:
        return "drag-leave";
    }
    return "drag-unknown";
}

void PageEventChannel::listen(DragListener listener)
{
    std::lock_guard guard(m_listeners_lock);
    m_listeners.push_back(std::move(listener));
}

void PageEventChannel::emit(DragEvent const& event)
{
    // Copy first so that a listener may subscribe another without deadlock.
    std::vector<DragListener> listeners;
    {
        std::lock_guard guard(m_listeners_lock);
        listeners = m_listeners;
    }
    for (auto const& listener : listeners)
        listener(event);
}

}
