#include "shell/geometry_settling.h"

namespace tallygrove::shell {

bool GeometrySettling::is_settling() const
{
    return m_mapped || m_position || m_size || m_maximized || m_fullscreen;
}

bool GeometrySettling::settled_by(ObservedGeometry const& observed)
{
    if (!is_settling())
        return true;
    if (m_mapped && !observed.mapped)
        return false;
    if (m_maximized && !observed.maximized)
        return false;
    if (m_fullscreen && (*m_fullscreen == Fullscreen::On) != observed.fullscreen)
        return false;
    bool placed_by_the_window_manager = m_maximized || m_fullscreen == Fullscreen::On;
    if (!placed_by_the_window_manager) {
        if (m_position && *m_position != observed.position)
            return false;
        if (m_size && *m_size != observed.size)
            return false;
    }
    give_up();
    return true;
}

}
