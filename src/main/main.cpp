// The entry: builds the compiled-in configuration on a worker thread with a
// stack of its own, then hands the main thread to the shell for good.

#include "config/configuration_builder.h"
#include "placement/window_state_extension.h"
#include "platform/fatal_exit.h"
#include "platform/quit_signals.h"
#include "platform/user_folders.h"
#include "platform/worker_thread.h"
#include "shell/shell_builder.h"

#include <memory>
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
    // The window placement memory is the only extension. It keeps its file
    // in the roaming folder, under the identifier the configuration names.
    placement::PlacementSettings placement_settings;
    placement_settings.file_name = ".window-state.json";
    placement_settings.roaming_folder = roaming_config_folder;
    placement_settings.mask = placement::PlacementMask::all();
    builder.register_extension(std::make_unique<placement::WindowStateExtension>(std::move(placement_settings)));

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
