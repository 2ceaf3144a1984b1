#include "shell/page_events.h"

#include "base/exception_boundary.h"
#include "platform/fatal_exit.h"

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

void PageEventChannel::emit(DragEvent const& event) noexcept
{
    auto report = [&](char const* what, std::string const& failure) {
        run_guarded([&] { report_failure(std::string(what) + " " + drag_event_name(event.phase) + " failed", failure); });
    };
    // Copy first so that a listener may subscribe another without deadlock.
    std::vector<DragListener> listeners;
    if (auto failure = run_guarded([&] {
            std::lock_guard guard(m_listeners_lock);
            listeners = m_listeners;
        })) {
        report("raising", *failure);
        return;
    }
    // Events are raised from toolkit callbacks: a listener that throws is
    // reported and the others still hear the event.
    for (auto const& listener : listeners) {
        if (auto failure = run_guarded([&] { listener(event); }))
            report("a listener of", *failure);
    }
}

}
