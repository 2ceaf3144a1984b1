#pragma once

// The shell's open windows, which other threads read through the window
// services while the loop thread adds and removes them. Shared by the
// backends: each keeps its own window type.

#include "shell/shell_window.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace tallygrove::shell {

template<typename Window>
class OpenWindowList {
public:
    struct Removal {
        // Null when the window was not in the list.
        std::shared_ptr<Window> removed;
        bool none_left { false };
    };

    void add(std::shared_ptr<Window> window)
    {
        std::lock_guard guard(m_lock);
        m_windows.push_back(std::move(window));
    }

    Removal remove(Window const& window)
    {
        std::lock_guard guard(m_lock);
        Removal removal;
        auto found = std::find_if(m_windows.begin(), m_windows.end(),
            [&](auto const& open) { return open.get() == &window; });
        if (found != m_windows.end()) {
            removal.removed = std::move(*found);
            m_windows.erase(found);
        }
        removal.none_left = m_windows.empty();
        return removal;
    }

    // A copy, so that the caller may call into the windows without the lock.
    std::vector<std::shared_ptr<Window>> snapshot() const
    {
        std::lock_guard guard(m_lock);
        return m_windows;
    }

    // Empties the list: the windows are the caller's to close.
    std::vector<std::shared_ptr<Window>> take_all()
    {
        std::lock_guard guard(m_lock);
        return std::exchange(m_windows, {});
    }

    std::vector<std::shared_ptr<ShellWindow>> as_shell_windows() const
    {
        std::lock_guard guard(m_lock);
        return { m_windows.begin(), m_windows.end() };
    }

    std::shared_ptr<Window> by_label(std::string_view label) const
    {
        std::lock_guard guard(m_lock);
        for (auto const& window : m_windows) {
            if (window->label() == label)
                return window;
        }
        return nullptr;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<Window>> m_windows;
};

}
