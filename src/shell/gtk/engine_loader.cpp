#include "shell/gtk/engine_loader.h"

#include "shell/gtk/engine_paths.h"

#include <dlfcn.h>
#include <unistd.h>

namespace tallygrove::shell {
namespace {

constexpr char engine_library[] = "libwebkit2gtk-4.1.so.0";
// The engine starts these for every view; without them it aborts instead
// of failing, so they are checked before any view exists.
constexpr char const* engine_helpers[] = { "WebKitWebProcess", "WebKitNetworkProcess" };

std::string last_dl_error()
{
    char const* text = dlerror();
    return text != nullptr ? text : "unknown loader error";
}

EngineLoadError missing(std::string description)
{
    return { EngineFailure::RuntimeMissing, std::move(description) };
}

std::optional<EngineLoadError> check_engine_runtime()
{
    // Loaded globally, so that our module's own reference to it resolves here.
    void* library = dlopen(engine_library, RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr)
        return missing("the browser engine library is not installed: " + last_dl_error());
    void* symbol = dlsym(library, "webkit_get_major_version");
    Dl_info info {};
    if (symbol == nullptr || dladdr(symbol, &info) == 0 || info.dli_fname == nullptr)
        return missing("the browser engine library is not usable: " + last_dl_error());

    auto helpers = engine_helper_folder(info.dli_fname);
    for (char const* helper : engine_helpers) {
        auto path = helpers / helper;
        if (access(path.c_str(), X_OK) != 0)
            return missing("the browser engine's helper program " + path.string() + " is missing");
    }
    return std::nullopt;
}

}

EngineLoadResult load_engine()
{
    if (auto problem = check_engine_runtime())
        return *problem;

    auto module_path = engine_module_path();
    if (!module_path)
        return EngineLoadError { EngineFailure::ModuleUnusable, "cannot locate the program's own executable" };
    void* module = dlopen(module_path->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        return EngineLoadError { EngineFailure::ModuleUnusable, "cannot load the engine module: " + last_dl_error() };
    auto create = reinterpret_cast<CreateEngineFunction>(dlsym(module, create_engine_symbol));
    if (create == nullptr)
        return EngineLoadError { EngineFailure::ModuleUnusable, "the engine module is damaged: " + last_dl_error() };
    // The module stays loaded for the life of the process: the engine's
    // objects and signal handlers point into it.
    return std::unique_ptr<Engine>(create());
}

}
