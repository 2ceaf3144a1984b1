// Lines for standard error written by a thread of their own: the writer
// never waits on the stream, lines beyond the backlog are left out while the
// stream is stuck, and their number is said once it takes lines again.

#include "platform/unblocked_lines.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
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
    auto written = stream.written();
    // What was written: the lines that fitted, in order, and once the stream
    // took lines again, one line that counts the others.
    auto const count_at = written.find("tallygrove: ");
    ASSERT_NE(count_at, std::string::npos) << written;
    auto const count_end = written.find('\n', count_at) + 1;
    auto const count_line = written.substr(count_at, count_end - count_at);
    written.erase(count_at, count_end - count_at);
    int kept = 0;
    std::string expected;
    while (written.size() > expected.size())
        expected += "line " + std::to_string(kept++) + "\n";
    EXPECT_EQ(written, expected);
    EXPECT_TRUE(kept == 4 || kept == 5) << kept;
    EXPECT_EQ(count_line, "tallygrove: " + std::to_string(1000 - kept)
            + " more line(s) for standard error were left out: it did not keep up\n");
}

}
