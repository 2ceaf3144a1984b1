#include "engines/webkit/webkit_sandbox_abort.h"

#include "base/exception_boundary.h"
#include "engines/webkit/user_namespace_check.h"

namespace tallygrove::shell {
namespace {

// How the engine says that a sandboxed helper died as it started: its bus
// proxy (with a session bus), or the web process itself (without one).
constexpr char const* launch_failures[] = {
    "Failed to fully launch dbus-proxy",
    "readPIDFromPeer: ",
};

bool is_launch_failure(gchar const* message)
{
    if (message == nullptr)
        return false;
    for (char const* failure : launch_failures) {
        if (g_str_has_prefix(message, failure))
            return true;
    }
    return false;
}

void on_fatal_message(gchar const* domain, GLogLevelFlags level, gchar const* message, gpointer data)
{
    if (is_launch_failure(message)) {
        run_guarded([&] {
            auto const& on_fault = *static_cast<EngineFaultHandler const*>(data);
            if (!on_fault)
                return;
            // The shell's handler does not return: it ends the program.
            if (auto fault = sandbox_denied_fault())
                on_fault(*fault);
        });
    }
    // Anything else ends the program as GLib would have ended it.
    g_log_default_handler(domain, level, message, nullptr);
}

}

SandboxAbortCatch::SandboxAbortCatch(EngineFaultHandler const& on_fault)
    : m_handler_id(g_log_set_handler(nullptr,
          static_cast<GLogLevelFlags>(G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION), on_fatal_message,
          const_cast<EngineFaultHandler*>(&on_fault)))
{
}

SandboxAbortCatch::~SandboxAbortCatch()
{
    g_log_remove_handler(nullptr, m_handler_id);
}

}
