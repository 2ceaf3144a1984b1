#include "platform/worker_thread.h"

#include "base/exception_boundary.h"
#include "platform/fatal_exit.h"

#include <cstring>
#include <pthread.h>
#include <string>

namespace tallygrove {
namespace {

struct WorkerStart {
    std::string name;
    std::function<void()> body;
};

void* worker_main(void* argument)
{
    auto& start = *static_cast<WorkerStart*>(argument);
    pthread_setname_np(pthread_self(), start.name.c_str());
    // An exception may not unwind into pthreads: the body simply ends
    // without its result, which its waiting caller sees.
    if (auto failure = run_guarded(start.body))
        run_guarded([&] { report_failure("worker thread \"" + start.name + "\" failed", *failure); });
    return nullptr;
}

class ThreadAttributes {
public:
    ThreadAttributes() { m_status = pthread_attr_init(&m_attributes); }
    ~ThreadAttributes()
    {
        if (m_status == 0)
            pthread_attr_destroy(&m_attributes);
    }
    ThreadAttributes(ThreadAttributes const&) = delete;
    ThreadAttributes& operator=(ThreadAttributes const&) = delete;

    int status() const { return m_status; }
    pthread_attr_t* get() { return &m_attributes; }

private:
    pthread_attr_t m_attributes {};
    int m_status { 0 };
};

Error system_error(int code)
{
    return make_error(std::strerror(code) + std::string(" (os error ") + std::to_string(code) + ")");
}

}

Result<void> run_on_worker_thread(WorkerThreadOptions options, std::function<void()> body)
{
    WorkerStart start { std::string(options.name.substr(0, 15)), std::move(body) };
    ThreadAttributes attributes;
    if (attributes.status() != 0)
        return system_error(attributes.status());
    if (int status = pthread_attr_setstacksize(attributes.get(), options.stack_size); status != 0)
        return system_error(status);

    pthread_t thread;
    if (int status = pthread_create(&thread, attributes.get(), worker_main, &start); status != 0)
        return system_error(status);
    if (int status = pthread_join(thread, nullptr); status != 0)
        return system_error(status);
    return {};
}

}
