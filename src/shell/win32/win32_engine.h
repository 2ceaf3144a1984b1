#pragma once

// The engine of a Win32 program, behind the neutral contract of
// shell/engine.h. Which engine a program gets is decided when it is linked:
// the program links exactly one file that defines make_engine(), the test
// engine in test programs and WebView2 in the product. A view is made inside
// its toplevel (NativeWindow holds the HWND) and is told its area, its
// window's moves and its window being minimised, as Win32 lays out nothing.

#include "base/result.h"
#include "shell/engine.h"
#include "shell/win32/win32_loop_dispatcher.h"

#include <memory>
#include <windows.h>

namespace tallygrove::shell {

// Checks that the engine's runtime is there, then makes the engine; when the
// runtime is missing the user is told, before any window exists, and this
// fails. Loop thread. The loop's dispatcher serves the engine's timers and
// what its other threads hand to the loop.
[[nodiscard]] Result<std::unique_ptr<Engine>> make_engine(std::shared_ptr<LoopDispatcher> dispatcher);

inline ViewArea view_area_of(RECT const& rect)
{
    return { rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top };
}

inline RECT rect_of(ViewArea const& area)
{
    return { area.x, area.y, area.x + area.width, area.y + area.height };
}

inline HWND window_of(NativeWindow window)
{
    return static_cast<HWND>(window.handle);
}

}
