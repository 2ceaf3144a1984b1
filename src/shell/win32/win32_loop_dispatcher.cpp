#include "shell/win32/win32_loop_dispatcher.h"

#include "platform/windows_error.h"
#include "platform/windows_text.h"
#include "shell/win32/win32_window_class.h"

#include <algorithm>

namespace tallygrove::shell {
namespace {

constexpr wchar_t window_class_name[] = L"TallygroveLoopDispatcher";
// Private to the dispatcher's own window class, so no other sender means it.
constexpr UINT wake_message = WM_APP + 1;

}

Result<std::shared_ptr<LoopDispatcher>> LoopDispatcher::create()
{
    if (auto registered = register_window_class(window_class_name, &LoopDispatcher::window_procedure, ClassLook::Unseen);
        !registered)
        return registered.error();
    std::shared_ptr<LoopDispatcher> dispatcher(new LoopDispatcher());
    // A message-only window: it is never shown and hears no broadcasts.
    dispatcher->m_window = CreateWindowExW(0, window_class_name, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
        GetModuleHandleW(nullptr), nullptr);
    if (dispatcher->m_window == nullptr)
        return last_windows_error("CreateWindowExW for the loop's message window");
    SetWindowLongPtrW(dispatcher->m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(dispatcher.get()));
    return dispatcher;
}

LoopDispatcher::~LoopDispatcher()
{
    // The last owner may be another thread, which must not destroy a window
    // of the loop thread; close() has done that on the loop thread already.
    std::deque<std::shared_ptr<PendingCall>> abandoned;
    {
        std::lock_guard guard(m_queue_lock);
        m_closed = true;
        abandoned.swap(m_queue);
    }
    for (auto const& call : abandoned)
        call->cancel(make_error("the event loop has ended"));
}

bool LoopDispatcher::post_task(std::function<void()> task)
{
    return post(std::make_shared<PostedTask>(std::move(task)));
}

bool LoopDispatcher::post(std::shared_ptr<PendingCall> call)
{
    std::lock_guard guard(m_queue_lock);
    if (m_closed)
        return false;
    bool was_empty = m_queue.empty();
    m_queue.push_back(std::move(call));
    // One wake-up runs every call queued before it is handled.
    if (was_empty && !PostMessageW(m_window, wake_message, 0, 0)) {
        m_queue.pop_back();
        return false;
    }
    return true;
}

LoopDispatcher::TimerId LoopDispatcher::start_timer(std::chrono::milliseconds delay, std::function<void()> task)
{
    if (m_window == nullptr)
        return 0;
    TimerId timer = ++m_last_timer;
    auto wait = static_cast<UINT>(std::clamp<std::chrono::milliseconds::rep>(delay.count(), USER_TIMER_MINIMUM,
        USER_TIMER_MAXIMUM));
    if (SetTimer(m_window, timer, wait, nullptr) == 0)
        return 0;
    m_timers.emplace(timer, std::move(task));
    return timer;
}

void LoopDispatcher::stop_timer(TimerId timer)
{
    if (m_timers.erase(timer) != 0 && m_window != nullptr)
        KillTimer(m_window, timer);
}

void LoopDispatcher::run_timer(TimerId timer)
{
    // Windows repeats a timer until it is killed; ours run once.
    KillTimer(m_window, timer);
    auto found = m_timers.find(timer);
    if (found == m_timers.end())
        return;
    PostedTask task(std::move(found->second));
    m_timers.erase(found);
    task.run();
}

void LoopDispatcher::run_queued_calls()
{
    std::deque<std::shared_ptr<PendingCall>> ready;
    {
        std::lock_guard guard(m_queue_lock);
        ready.swap(m_queue);
    }
    for (auto const& call : ready)
        call->run();
}

LRESULT CALLBACK LoopDispatcher::window_procedure(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message == wake_message) {
        auto* self = reinterpret_cast<LoopDispatcher*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr)
            self->run_queued_calls();
        return 0;
    }
    if (message == WM_TIMER) {
        if (auto* self = reinterpret_cast<LoopDispatcher*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            self->run_timer(static_cast<TimerId>(w));
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

void LoopDispatcher::close()
{
    std::deque<std::shared_ptr<PendingCall>> abandoned;
    HWND window = nullptr;
    {
        std::lock_guard guard(m_queue_lock);
        m_closed = true;
        abandoned.swap(m_queue);
        window = m_window;
        m_window = nullptr;
    }
    for (auto const& call : abandoned)
        call->cancel(make_error("the event loop has ended"));
    // The window's timers go with it.
    m_timers.clear();
    if (window != nullptr) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
}

}
