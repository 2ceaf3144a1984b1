#pragma once

// Calling the extensions' hooks. Hooks are called from toolkit callbacks, so
// no exception may leave here: a hook that throws is reported on standard
// error with the extension's name, and the remaining extensions still hear.

#include "base/result.h"
#include "shell/extension.h"

#include <functional>
#include <memory>
#include <vector>

namespace tallygrove::shell {

using ExtensionList = std::vector<std::unique_ptr<Extension>>;

// Each extension's start-up hook, in registration order; the first one that
// fails (or throws) stops the shell from being built.
[[nodiscard]] Result<void> initialize_extensions(ExtensionList& extensions, ShellContext& context) noexcept;

// Destroys the extensions and empties the list. Their destructors may join
// workers that still call the window services, so the list is emptied first:
// nothing reaches an extension that is being destroyed through it.
void destroy_extensions(ExtensionList& extensions) noexcept;

// `hook` on each extension in registration order. Never throws.
void notify_extensions(ExtensionList& extensions, char const* hook_name,
    std::function<void(Extension&)> const& hook) noexcept;

}
