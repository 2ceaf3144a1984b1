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

// dlsym may rightly return null for a symbol that exists, so only dlerror
// tells a failure; it must be cleared first, or it reports an older one.
void* find_symbol(void* library, char const* name, std::string& failure)
{
    dlerror();
    void* symbol = dlsym(library, name);
    if (char const* text = dlerror())
        failure = text;
    else if (symbol == nullptr)
        failure = std::string("symbol ") + name + " is null";
    return symbol;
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
    std::string failure;
    void* symbol = find_symbol(library, "webkit_get_major_version", failure);
    if (symbol == nullptr)
        return missing("the browser engine library is not usable: " + failure);
    // dladdr sets no error text of its own; say what it could not do.
    Dl_info info {};
    if (dladdr(symbol, &info) == 0 || info.dli_fname == nullptr)
        return missing("the browser engine library is not usable: the loader cannot tell which file "
                       + std::string(engine_library) + " was loaded from");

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
    std::string failure;
    auto create = reinterpret_cast<CreateEngineFunction>(find_symbol(module, create_engine_symbol, failure));
    if (create == nullptr)
        return EngineLoadError { EngineFailure::ModuleUnusable, "the engine module is damaged: " + failure };
    // The module stays loaded for the life of the process: the engine's
    // objects and signal handlers point into it.
    std::unique_ptr<Engine> engine(create());
    if (!engine)
        return EngineLoadError { EngineFailure::ModuleUnusable, "the engine module could not start the browser engine" };
    return engine;
}

}
