#include "shell/gtk/gtk_quit_signals.h"

#include "base/exception_boundary.h"
#include "platform/fatal_exit.h"
#include "platform/quit_signals_linux.h"

#include <glib-unix.h>

namespace tallygrove::shell {
namespace {

// Touched on the loop thread only: GLib dispatches the signal sources there.
QuitHandler& current_handler()
{
    static QuitHandler handler;
    return handler;
}

gboolean on_quit_signal(gpointer)
{
    if (auto failure = run_guarded([] {
            if (auto handler = current_handler())
                handler();
        }))
        run_guarded([&] { report_failure("handling a quit signal failed", *failure); });
    return G_SOURCE_CONTINUE;
}

}

bool watch_quit_signals()
{
    static bool watching = false;
    if (!watching) {
        watching = true;
        for (int signal_number : quit_signals)
            g_unix_signal_add(signal_number, on_quit_signal, nullptr);
    }
    // Read after GLib took the signals over, so that none falls in between.
    return quit_signal_arrived_early();
}

ScopedQuitHandler::ScopedQuitHandler(QuitHandler handler)
    : m_previous(std::exchange(current_handler(), std::move(handler)))
{
}

ScopedQuitHandler::~ScopedQuitHandler()
{
    current_handler() = std::move(m_previous);
}

}
