#pragma once

// Workaround: on a system that denies user namespaces, WebKitGTK ends the
// whole program with g_error when it starts the first web process ("Failed
// to fully launch dbus-proxy" with a session bus, "readPIDFromPeer: ..."
// without one), instead of reporting the web process's end. This catches
// those messages, confirms the cause, and hands it to the shell, which
// explains it and exits; any other cause ends the program as before. Can go
// when the engine reports the failure as web-process-terminated.

#include "shell/engine.h"

#include <glib.h>

namespace tallygrove::shell {

class SandboxAbortCatch {
public:
    // The handler must outlive this object.
    explicit SandboxAbortCatch(EngineFaultHandler const& on_fault);
    ~SandboxAbortCatch();
    SandboxAbortCatch(SandboxAbortCatch const&) = delete;
    SandboxAbortCatch& operator=(SandboxAbortCatch const&) = delete;

private:
    guint m_handler_id;
};

}
