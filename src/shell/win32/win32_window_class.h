#pragma once

// Registering the window classes of the shell's own windows. A class is
// registered once per process; registering it again is no error.

#include "base/result.h"

#include <windows.h>

namespace tallygrove::shell {

enum class ClassLook {
    // Never shown: no cursor and no background (a message-only window).
    Unseen,
    // The arrow cursor over the system's window colour.
    Plain,
};

[[nodiscard]] Result<void> register_window_class(wchar_t const* name, WNDPROC procedure, ClassLook look,
    UINT style = 0);

}
