#include "shell/extension_hooks.h"

#include "base/exception_boundary.h"
#include "platform/fatal_exit.h"

#include <string>

namespace tallygrove::shell {
namespace {

std::string quoted_name(Extension const& extension)
{
    return "extension \"" + std::string(extension.name()) + "\"";
}

}

Result<void> initialize_extensions(ExtensionList& extensions, ShellContext& context) noexcept
{
    std::optional<Result<void>> outcome;
    auto failure = run_guarded([&] {
        for (auto& extension : extensions) {
            Result<void> started;
            if (auto thrown = run_guarded([&] { started = extension->initialize(context); }))
                started = make_error(*thrown);
            if (!started) {
                outcome.emplace(make_error(quoted_name(*extension) + " failed to initialise: " + started.error().message));
                return;
            }
        }
        outcome.emplace();
    });
    if (failure)
        return Error { std::move(*failure) };
    return std::move(*outcome);
}

void notify_extensions(ExtensionList& extensions, char const* hook_name,
    std::function<void(Extension&)> const& hook) noexcept
{
    for (auto& extension : extensions) {
        if (auto failure = run_guarded([&] { hook(*extension); }))
            run_guarded([&] { report_failure(quoted_name(*extension) + " failed in " + hook_name, *failure); });
    }
}

void destroy_extensions(ExtensionList& extensions) noexcept
{
    ExtensionList ending;
    ending.swap(extensions);
    ending.clear();
}

}
