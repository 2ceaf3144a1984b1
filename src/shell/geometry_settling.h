#pragma once

// What a window was told to become, until the window system shows it done.
//
// X11 carries out a move, a resize, a maximize or the window manager's first
// placement after the call that asked for it has returned, as configure
// events like any other. Those events are the program's own doing, not the
// user's, so the shell does not report them as moves or resizes: it notes
// what it asked for here, and holds its geometry reports back until the
// window stands as asked (or a deadline passes, since a window manager may
// clamp a request or ignore it).

#include "shell/geometry.h"
#include "shell/shell_window.h"

#include <optional>

namespace tallygrove::shell {

// The window as the window system reports it right now.
struct ObservedGeometry {
    bool mapped { false };
    PhysicalPosition position;
    PhysicalSize size;
    bool maximized { false };
    bool fullscreen { false };
};

class GeometrySettling {
public:
    void expect_mapped() { m_mapped = true; }
    void expect_position(PhysicalPosition position) { m_position = position; }
    void expect_size(PhysicalSize size) { m_size = size; }
    void expect_maximized() { m_maximized = true; }
    void expect_fullscreen(Fullscreen fullscreen) { m_fullscreen = fullscreen; }

    // True while something asked for has not been seen yet.
    bool is_settling() const;

    // True, and nothing expected any more, when `observed` shows every
    // expectation met. A maximized or fullscreen window has the size and
    // position the window manager gives it, so those are not compared then.
    bool settled_by(ObservedGeometry const& observed);

    // Forgets every expectation; the deadline has passed.
    void give_up() { *this = {}; }

private:
    bool m_mapped { false };
    std::optional<PhysicalPosition> m_position;
    std::optional<PhysicalSize> m_size;
    bool m_maximized { false };
    std::optional<Fullscreen> m_fullscreen;
};

}
