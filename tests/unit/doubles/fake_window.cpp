/*
 * Plays a window and the window services in memory, so that tests can see which calls were made
 * and make chosen ones fail. The window's operations pass through enter(), which logs the call,
 * decides whether it fails and tells the listener; the setters change the stored state only if it
 * reports no failure. Work handed to when_settled() waits until settle() or settle_before_going()
 * runs it. State, log and failure settings share one lock in the window, and the services guard
 * their window list with another.
 */
#include "fake_window.h"

#include <algorithm>
#include <utility>

namespace tallygrove::placement::testing {

using shell::PhysicalPosition;
using shell::PhysicalSize;

FakeWindow::FakeWindow(std::string label, FakeWindowState state)
    : m_label(std::move(label))
    , m_state(state)
{
}

// A call that is to fail is logged and heard like any other, so it also counts towards the number
// fail_at_call() waits for.
std::optional<Error> FakeWindow::enter(std::string call)
{
    // The listener is copied out and called after the lock is released. The mutex is not
    // recursive, so a listener that reads state() or calls() would otherwise deadlock.
    std::function<void(std::string const&)> listener;
    std::optional<Error> failure;
    {
        std::lock_guard guard(m_state_lock);
        // The name ends at the first space: "set_inner_size 1280x800" gives "set_inner_size". A
        // call without arguments has no space and is taken whole.
        auto name = call.substr(0, call.find(' '));
        m_calls.push_back(call);
        // The call is already in the log, so the log's size is its number, counted from 1. Zero
        // means that no numbered failure is set.
        bool numbered = m_failing_call != 0 && static_cast<int>(m_calls.size()) == m_failing_call;
        if (numbered || name == m_failing_name)
            failure = make_error("fake failure in " + name);
        listener = m_listener;
    }
    if (listener)
        listener(call + " " + m_label);
    return failure;
}

// Nothing can be returned here, so a failure set for this call has no effect beyond the log entry.
void FakeWindow::present_as_defined(WindowDefinition const&)
{
    (void)enter("present_as_defined");
}

void FakeWindow::when_settled(std::function<void()> then)
{
    (void)enter("when_settled");
    // There is one slot: a second callback replaces one that is still waiting.
    m_on_settled = std::move(then);
}

void FakeWindow::settle()
{
    // The slot is emptied before the callback runs, so it runs once, and a callback may call
    // when_settled() again without its new entry being wiped.
    if (auto then = std::exchange(m_on_settled, nullptr))
        then();
}

void FakeWindow::settle_before_going()
{
    (void)enter("settle_before_going");
    settle();
}

void FakeWindow::close()
{
    (void)enter("close");
}

void FakeWindow::listen(std::function<void(std::string const& call)> listener)
{
    std::lock_guard guard(m_state_lock);
    m_listener = std::move(listener);
}

// Turns what enter() reports into a result: its error if there is one, otherwise the value. The
// value is read in either case and dropped on failure.
template<typename T>
static Result<T> answer(std::optional<Error> failure, T value)
{
    if (failure)
        return *failure;
    return value;
}

static Result<void> done(std::optional<Error> failure)
{
    if (failure)
        return *failure;
    return {};
}

Result<PhysicalSize> FakeWindow::inner_size() { return answer(enter("inner_size"), state().size); }
Result<PhysicalPosition> FakeWindow::outer_position() { return answer(enter("outer_position"), state().position); }
Result<bool> FakeWindow::is_maximized() { return answer(enter("is_maximized"), state().maximized); }
Result<bool> FakeWindow::is_minimized() { return answer(enter("is_minimized"), state().minimized); }
Result<bool> FakeWindow::is_visible() { return answer(enter("is_visible"), state().visible); }
Result<bool> FakeWindow::has_decorations() { return answer(enter("has_decorations"), state().decorated); }
Result<bool> FakeWindow::is_fullscreen() { return answer(enter("is_fullscreen"), state().fullscreen); }

Result<void> FakeWindow::set_decorations(shell::Decorations on)
{
    bool decorated = on == shell::Decorations::On;
    auto failure = enter(std::string("set_decorations ") + (decorated ? "on" : "off"));
    if (!failure) {
        // enter() has released the lock by now, so it is taken again for the change.
        std::lock_guard guard(m_state_lock);
        m_state.decorated = decorated;
    }
    return done(failure);
}

Result<void> FakeWindow::set_outer_position(PhysicalPosition position)
{
    auto failure = enter("set_outer_position " + std::to_string(position.x) + "," + std::to_string(position.y));
    if (!failure) {
        std::lock_guard guard(m_state_lock);
        m_state.position = position;
    }
    return done(failure);
}

Result<void> FakeWindow::set_inner_size(PhysicalSize size)
{
    auto failure = enter("set_inner_size " + std::to_string(size.width) + "x" + std::to_string(size.height));
    if (!failure) {
        std::lock_guard guard(m_state_lock);
        m_state.size = size;
    }
    return done(failure);
}

Result<void> FakeWindow::maximize()
{
    auto failure = enter("maximize");
    if (!failure) {
        std::lock_guard guard(m_state_lock);
        m_state.maximized = true;
    }
    return done(failure);
}

Result<void> FakeWindow::set_fullscreen(shell::Fullscreen on)
{
    bool fullscreen = on == shell::Fullscreen::On;
    auto failure = enter(std::string("set_fullscreen ") + (fullscreen ? "on" : "off"));
    if (!failure) {
        std::lock_guard guard(m_state_lock);
        m_state.fullscreen = fullscreen;
    }
    return done(failure);
}

Result<void> FakeWindow::show()
{
    auto failure = enter("show");
    if (!failure) {
        std::lock_guard guard(m_state_lock);
        m_state.visible = true;
    }
    return done(failure);
}

Result<void> FakeWindow::focus() { return done(enter("focus")); }

void FakeWindow::fail_at_call(int call)
{
    std::lock_guard guard(m_state_lock);
    // Turns a count from now into a position in the whole log: with 3 calls logged, 1 becomes 4,
    // which the next call reaches. Only that call fails; later ones are past the number.
    m_failing_call = static_cast<int>(m_calls.size()) + call;
}

void FakeWindow::fail_calls_named(std::string name)
{
    std::lock_guard guard(m_state_lock);
    // Stays in force until another name is set, also across clear_calls(). An empty name ends it,
    // as no call is logged without a name.
    m_failing_name = std::move(name);
}

Result<void> FakeWindow::set_title(std::string const& title)
{
    auto failure = enter("set_title " + title);
    if (!failure) {
        std::lock_guard guard(m_state_lock);
        m_title = title;
    }
    return done(failure);
}

Result<void> FakeWindow::toggle_maximize()
{
    auto failure = enter("toggle_maximize");
    if (!failure) {
        std::lock_guard guard(m_state_lock);
        // Reads and writes under one lock, so two toggles from different threads cannot both start
        // from the same value.
        m_state.maximized = !m_state.maximized;
    }
    return done(failure);
}

std::string FakeWindow::title() const
{
    std::lock_guard guard(m_state_lock);
    return m_title;
}

std::vector<std::string> FakeWindow::calls() const
{
    std::lock_guard guard(m_state_lock);
    return m_calls;
}

void FakeWindow::clear_calls()
{
    std::lock_guard guard(m_state_lock);
    m_calls.clear();
    // The number refers to a position in the log just emptied. If it were kept, an old 4 would
    // fail the fourth call of the new log.
    m_failing_call = 0;
}

FakeWindowState FakeWindow::state() const
{
    std::lock_guard guard(m_state_lock);
    return m_state;
}

void FakeWindow::set_state(FakeWindowState state)
{
    std::lock_guard guard(m_state_lock);
    m_state = state;
}

Result<std::vector<shell::MonitorBounds>> FakeServices::monitors()
{
    // A set failure wins over the monitor list, and its text becomes the error's message.
    if (monitors_failure)
        return make_error(*monitors_failure);
    return monitor_list;
}

std::vector<std::shared_ptr<shell::ShellWindow>> FakeServices::open_windows()
{
    std::lock_guard guard(m_windows_lock);
    // Hands out shared pointers, so a window taken from this list stays alive after close()
    // removes it from the services.
    return { m_windows.begin(), m_windows.end() };
}

std::shared_ptr<shell::ShellWindow> FakeServices::window_by_label(std::string_view label)
{
    std::lock_guard guard(m_windows_lock);
    for (auto const& window : m_windows) {
        if (window->label() == label)
            return window;
    }
    return nullptr;
}

// Returns the double itself, so the test can script and inspect the window that the code under
// test finds through the services. Labels are not checked for repeats; window_by_label() returns
// the one opened first.
std::shared_ptr<FakeWindow> FakeServices::open(std::string label, FakeWindowState state)
{
    auto window = std::make_shared<FakeWindow>(std::move(label), state);
    std::lock_guard guard(m_windows_lock);
    m_windows.push_back(window);
    return window;
}

void FakeServices::close(std::string const& label)
{
    std::lock_guard guard(m_windows_lock);
    // Removes every window with this label without calling the window's own close(), so nothing is
    // added to its log. An unknown label changes nothing.
    std::erase_if(m_windows, [&](auto const& window) { return window->label() == label; });
}

}
