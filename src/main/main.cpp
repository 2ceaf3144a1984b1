// The entry: builds the compiled-in configuration on a worker thread with a
// stack of its own, then hands the main thread to the shell for good.

#include "config/configuration_builder.h"
#include "platform/fatal_exit.h"
#include "platform/quit_signals.h"
#include "platform/worker_thread.h"
#include "shell/shell_builder.h"

#include <optional>

using namespace tallygrove;

namespace {

constexpr WorkerThreadOptions configuration_worker { "config-builder", 8 * 1024 * 1024 };

}

// Arguments are deliberately not taken: the program acts on none.
int main()
{
    // A quit that arrives before the event loop runs is kept for it.
    remember_early_quit_signals();

    shell::ShellBuilder builder;
    // No extension is registered yet; the window placement memory will be
    // the only one, under "window-state".

    std::optional<Result<AppConfiguration>> built;
    auto worker = run_on_worker_thread(configuration_worker, [&built] {
        auto configuration = build_app_configuration();
        if (!configuration)
            report_failure("building the compiled-in configuration failed", configuration.error().message);
        built.emplace(std::move(configuration));
    });
    if (!worker)
        exit_with_failure("unable to create thread with 8MiB stack", worker.error().message);
    if (!built || !built->ok())
        exit_with_line("failed to create the generated configuration");

    auto run = std::move(builder).run(std::move(*built).value());
    if (!run)
        exit_with_failure("error while running Tallygrove desktop app", run.error().message);
    return 0;
}
