#include "shell/shell_builder.h"

namespace tallygrove::shell {

ShellBuilder& ShellBuilder::register_extension(std::unique_ptr<Extension> extension)
{
    m_extensions.push_back(std::move(extension));
    return *this;
}

Result<void> ShellBuilder::run(AppConfiguration configuration) &&
{
    return run_shell_backend(std::move(m_extensions), std::move(configuration));
}

}
