#include "shell/pending_call.h"

#include "platform/fatal_exit.h"

namespace tallygrove::shell {

void PostedTask::run()
{
    // Inside the loop's own dispatch: nothing may unwind out of it.
    if (auto failure = run_guarded([&] { m_task(); }))
        report_failure("a task posted to the event loop failed", "with an " + *failure);
    m_task = nullptr;
}

}
