#include "platform/worker_thread.h"

#include "base/exception_boundary.h"
#include "platform/fatal_exit.h"
#include "platform/windows_error.h"
#include "platform/windows_text.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <process.h>
#include <string>

namespace tallygrove {
namespace {

struct WorkerStart {
    std::string name;
    std::function<void()> body;
};

// Windows 10 1607 and later name threads for debuggers; looked up at run
// time so that older systems still run the worker.
void name_this_thread(std::string const& name)
{
    using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr)
        return;
    auto set_description = reinterpret_cast<SetThreadDescriptionFunction>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")));
    if (set_description != nullptr)
        set_description(GetCurrentThread(), wide_from_utf8(name).c_str());
}

unsigned __stdcall worker_main(void* argument)
{
    auto& start = *static_cast<WorkerStart*>(argument);
    name_this_thread(start.name);
    // An exception may not unwind out of the thread's entry: the body simply
    // ends without its result, which its waiting caller sees.
    if (auto failure = run_guarded(start.body))
        run_guarded([&] { report_failure("worker thread \"" + start.name + "\" failed", *failure); });
    return 0;
}

struct HandleRelease {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using UniqueThread = std::unique_ptr<void, HandleRelease>;

}

Result<void> run_on_worker_thread(WorkerThreadOptions options, std::function<void()> body)
{
    if (options.stack_size > 0xFFFFFFFFu)
        return make_error("a worker stack of " + std::to_string(options.stack_size) + " bytes is too large");
    WorkerStart start { std::string(options.name), std::move(body) };
    // The size is the stack's reservation, not only its first commit, so that
    // the whole of it is there for the body. _beginthreadex, not
    // CreateThread, so that the C runtime sets the thread up for itself.
    auto handle = _beginthreadex(nullptr, static_cast<unsigned>(options.stack_size), worker_main, &start,
        STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (handle == 0)
        return make_error("cannot start the worker thread: " + std::string(std::strerror(errno)));
    UniqueThread thread(reinterpret_cast<HANDLE>(handle));
    if (WaitForSingleObject(thread.get(), INFINITE) != WAIT_OBJECT_0)
        return last_windows_error("cannot wait for the worker thread");
    return {};
}

}
