#include "placement/window_state_extension.h"

#include "config/app_configuration.h"
#include "placement/window_state_operations.h"

namespace tallygrove::placement {

WindowStateExtension::WindowStateExtension(PlacementSettings settings)
    : m_settings(std::move(settings))
{
}

Result<void> WindowStateExtension::initialize(shell::ShellContext& context)
{
    if (m_settings.identifier.empty())
        m_settings.identifier = context.configuration.identity.identifier;
    m_memory = std::make_unique<PlacementMemory>(m_settings, context.windows);
    // An unusable file means starting with no saved placements, never a
    // failed start.
    m_memory->load();
    return register_window_state_operations(context.page_operations, *m_memory, context.windows);
}

void WindowStateExtension::on_window_prepared(shell::ShellWindow& window)
{
    // A failure here is not reported either: the restore at creation runs
    // the same steps again on the shown window.
    if (m_memory)
        static_cast<void>(m_memory->on_window_prepared(window));
}

void WindowStateExtension::on_window_created(shell::ShellWindow& window)
{
    if (m_memory)
        static_cast<void>(m_memory->on_window_created(window));
}

void WindowStateExtension::on_window_event(shell::ShellWindow& window, shell::WindowEvent const& event)
{
    if (m_memory)
        m_memory->on_window_event(window, event);
}

void WindowStateExtension::on_exit()
{
    // A failed save at exit is dropped: the run still ends normally.
    if (m_memory)
        static_cast<void>(m_memory->save(m_settings.mask));
}

}
