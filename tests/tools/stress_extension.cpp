#include "stress_extension.h"

#include "shell/page_operations.h"
#include "shell/window_services.h"

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace tallygrove;
using namespace tallygrove::shell;

namespace {

enum class Phase { Running, Exiting, Destroying, Count };
enum class Caller { OwnThread, PageOperation };

constexpr int worker_count = 4;
// Calls each phase must see from every worker before it may end, so that the
// workers are known to have overlapped it.
constexpr long calls_per_phase = 25;
constexpr auto phase_deadline = std::chrono::seconds(10);

struct Tally {
    std::atomic<long> calls { 0 };
    std::atomic<long> successes { 0 };
    // Calls made by the shell's page-operation workers.
    std::atomic<long> page_operation_calls { 0 };
};

class StressExtension final : public Extension {
public:
    explicit StressExtension(std::function<void(std::string const&)> write_line)
        : m_write_line(std::move(write_line))
    {
    }

    ~StressExtension() override
    {
        enter(Phase::Destroying);
        bool overlapped = wait_for_calls(Phase::Destroying);
        report("destroyed", Phase::Destroying, overlapped);
        keep_one_window_past_the_end();
        m_stop = true;
        for (auto& worker : m_workers)
            worker.join();
    }

    std::string_view name() const override { return "stress"; }

    Result<void> initialize(ShellContext& context) override
    {
        m_services = &context.windows;
        m_page_operations = &context.page_operations;
        auto registered = context.page_operations.register_operation("stress", "query",
            OperationKind::Asynchronous, [this](nlohmann::json const&) -> PageAnswer {
                std::shared_ptr<ShellWindow> held;
                query_round(m_phase, held, Caller::PageOperation);
                return nlohmann::json(true);
            });
        if (!registered)
            return registered.error();
        for (int index = 0; index < worker_count; ++index)
            m_workers.emplace_back([this] { work(); });
        return {};
    }

    void on_exit() override
    {
        enter(Phase::Exiting);
        bool overlapped = wait_for_calls(Phase::Exiting);
        report("exit", Phase::Exiting, overlapped);
    }

private:
    void enter(Phase phase) { m_phase = phase; }

    Tally& tally(Phase phase) { return m_tallies[static_cast<std::size_t>(phase)]; }

    void count(Phase phase, Caller caller, bool succeeded)
    {
        auto& counts = tally(phase);
        ++counts.calls;
        if (caller == Caller::PageOperation)
            ++counts.page_operation_calls;
        if (succeeded)
            ++counts.successes;
    }

    // The same round of queries, on this extension's own threads and on the
    // shell's page-operation workers.
    void query_round(Phase phase, std::shared_ptr<ShellWindow>& held, Caller caller)
    {
        if (auto window = m_services->window_by_label("probe"))
            held = window;
        if (held) {
            count(phase, caller, held->inner_size().ok());
            count(phase, caller, held->outer_position().ok());
            count(phase, caller, held->is_visible().ok());
        }
        count(phase, caller, m_services->monitors().ok());
        for (auto const& window : m_services->open_windows())
            count(phase, caller, window->is_maximized().ok());
    }

    void work()
    {
        std::shared_ptr<ShellWindow> held;
        while (!m_stop) {
            // Read once per round: the answers of a round belong to the
            // phase it started in, and a later phase only makes calls fail.
            Phase phase = m_phase;
            query_round(phase, held, Caller::OwnThread);
            // Keep the page-operation workers busy too; a full queue or a
            // pool that has ended answers at once.
            m_page_operations->call("plugin:stress|query", nlohmann::json::object(), [](PageAnswer) { });
            std::this_thread::yield();
        }
        std::lock_guard guard(m_held_lock);
        if (held)
            m_last_held = held;
    }

    bool wait_for_calls(Phase phase)
    {
        auto deadline = std::chrono::steady_clock::now() + phase_deadline;
        while (tally(phase).calls < calls_per_phase * worker_count) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    void report(char const* what, Phase phase, bool overlapped)
    {
        auto& counts = tally(phase);
        m_write_line(std::string("stress ") + what + " overlapped=" + (overlapped ? "yes" : "no")
            + " calls=" + std::to_string(counts.calls.load()) + " successes="
            + std::to_string(counts.successes.load()) + " page-operation-calls="
            + std::to_string(counts.page_operation_calls.load())
            + " running-calls=" + std::to_string(tally(Phase::Running).calls.load()));
    }

    // A thread that keeps a window after the shell is gone: its calls must
    // fail at once until the process ends, and never touch freed memory.
    void keep_one_window_past_the_end()
    {
        auto window = m_services->window_by_label("probe");
        if (!window) {
            std::lock_guard guard(m_held_lock);
            window = m_last_held;
        }
        if (!window)
            return;
        std::thread([window] {
            for (;;) {
                (void)window->inner_size();
                std::this_thread::yield();
            }
        }).detach();
    }

    std::function<void(std::string const&)> m_write_line;
    WindowServices* m_services { nullptr };
    PageOperationRegistry* m_page_operations { nullptr };
    std::atomic<Phase> m_phase { Phase::Running };
    std::atomic<bool> m_stop { false };
    std::array<Tally, static_cast<std::size_t>(Phase::Count)> m_tallies;
    std::vector<std::thread> m_workers;
    std::mutex m_held_lock;
    std::shared_ptr<ShellWindow> m_last_held;
};

}

std::unique_ptr<Extension> make_stress_extension(std::function<void(std::string const&)> write_line)
{
    return std::make_unique<StressExtension>(std::move(write_line));
}
