#pragma once

// GLib's watch on the quit signals. It is installed once, on the loop
// thread, and never removed: removing the last watch gives a signal its
// default action back, and a second Ctrl+C during the exit hook would then
// kill the process half-way through. Each signal goes to whoever handles a
// quit at that moment (the shell's loop, a modal dialog), or nowhere once
// the shell is ending.

#include <functional>

namespace tallygrove::shell {

using QuitHandler = std::function<void()>;

// Installs the watch; later calls do nothing. Loop thread only. Returns true
// when a quit signal arrived before the watch took over from the early one.
bool watch_quit_signals();

// Makes `handler` the one that hears quit signals until this goes away; the
// previous handler (or none) comes back then. Loop thread only.
class ScopedQuitHandler {
public:
    explicit ScopedQuitHandler(QuitHandler handler);
    ~ScopedQuitHandler();
    ScopedQuitHandler(ScopedQuitHandler const&) = delete;
    ScopedQuitHandler& operator=(ScopedQuitHandler const&) = delete;

private:
    QuitHandler m_previous;
};

}
