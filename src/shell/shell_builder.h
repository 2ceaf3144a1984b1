#pragma once

#include "base/result.h"
#include "config/app_configuration.h"
#include "shell/extension.h"

#include <memory>
#include <vector>

namespace tallygrove::shell {

// Collects what the shell runs with. Nothing exists yet while a builder is
// being filled: no window, no event loop, no toolkit.
class ShellBuilder {
public:
    ShellBuilder() = default;

    // Appends `extension`; extensions are initialised and notified in the
    // order they were registered.
    ShellBuilder& register_extension(std::unique_ptr<Extension> extension);

    // Builds the shell and runs its event loop on the calling thread. On
    // success this does not come back: the process ends with the loop's exit
    // code. The error says why the shell could not be built.
    [[nodiscard]] Result<void> run(AppConfiguration configuration) &&;

private:
    std::vector<std::unique_ptr<Extension>> m_extensions;
};

// Implemented by the platform backend.
[[nodiscard]] Result<void> run_shell_backend(std::vector<std::unique_ptr<Extension>> extensions,
    AppConfiguration configuration);

}
