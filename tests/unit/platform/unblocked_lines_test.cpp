// Lines for standard error written by a thread of their own: the writer
// never waits on the stream, lines beyond the backlog are left out while the
// stream is stuck, and their number is said once it takes lines again.

#include "platform/unblocked_lines.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>

using namespace tallygrove;

namespace {

// A stream that takes nothing until it is opened, like a pipe that nobody reads.
class StuckStream {
public:
    ErrorStreamWrite writer()
    {
        return [this](std::string_view text) {
            std::unique_lock guard(m_lock);
            m_open_changed.wait(guard, [this] { return m_open; });
            m_written += text;
            return true;
        };
    }
    void open()
    {
        std::lock_guard guard(m_lock);
        m_open = true;
        m_open_changed.notify_all();
    }
    std::string written()
    {
        std::lock_guard guard(m_lock);
        return m_written;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_open_changed;
    bool m_open { false };
    std::string m_written;
};

TEST(UnblockedLines, EachLineIsWrittenWhileTheStreamKeepsUp)
{
    StuckStream stream;
    stream.open();
    UnblockedLines lines(stream.writer(), 4);
    for (int index = 0; index < 3; ++index)
        lines.write("line " + std::to_string(index));
    ASSERT_TRUE(lines.drain(std::chrono::seconds(10)));
    EXPECT_EQ(stream.written(), "line 0\nline 1\nline 2\n");
}

TEST(UnblockedLines, AStuckStreamNeverHoldsTheWriterAndLinesBeyondTheBacklogAreCounted)
{
    StuckStream stream;
    UnblockedLines lines(stream.writer(), 4);
    // The first line may already be on its way into the stuck stream; the
    // backlog holds four; the rest are left out. None of it waits.
    for (int index = 0; index < 1000; ++index)
        lines.write("line " + std::to_string(index));
    EXPECT_FALSE(lines.drain(std::chrono::milliseconds(50)));
    stream.open();
    ASSERT_TRUE(lines.drain(std::chrono::seconds(10)));
    // What was written: some of the lines, in order, each whole; and, once
    // the stream took lines again, lines that count the others. How many fit
    // before the writer thread first ran depends on the scheduler, so the
    // test checks that nothing is lost without a count, not where the count
    // lines fall.
    std::istringstream written(stream.written());
    std::string const count_prefix = "tallygrove: ";
    std::string const count_suffix = " more line(s) for standard error were left out: it did not keep up";
    int kept = 0;
    int counted = 0;
    int last = -1;
    for (std::string line; std::getline(written, line);) {
        if (line.starts_with(count_prefix)) {
            ASSERT_TRUE(line.ends_with(count_suffix)) << line;
            counted += std::stoi(line.substr(count_prefix.size()));
            continue;
        }
        ASSERT_TRUE(line.starts_with("line ")) << line;
        int const index = std::stoi(line.substr(5));
        EXPECT_GT(index, last) << line;
        last = index;
        ++kept;
    }
    EXPECT_GT(counted, 0);
    EXPECT_EQ(kept + counted, 1000);
    // The backlog is four lines, and one more may be on its way: far fewer
    // than were sent.
    EXPECT_LT(kept, 100) << kept;
}

}
