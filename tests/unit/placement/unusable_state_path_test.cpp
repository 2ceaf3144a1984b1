// Whatever stands at the state file's path, the load step starts with no
// saved state rather than failing, blocking or reading without bound: a
// folder, a FIFO with no writer, a file far larger than memory, one just
// past the cap, one that cannot be read. What stands there is left as it is.

#include "fake_window.h"
#include "placement/placement_file_input.h"
#include "placement/placement_file_writer.h"
#include "placement/placement_memory.h"
#include "temporary_folder.h"

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace tallygrove;
using namespace tallygrove::placement;
using namespace tallygrove::placement::testing;
namespace fs = std::filesystem;

namespace {

PlacementRecord const saved { 1000, 700, 300, 200, 250, 150, false, true, true, false };

// Only bounds the hang of a load that waits for a FIFO's writer: a writer
// comes and goes then, so that the test ends and can tell that it waited.
constexpr auto hang_bound = std::chrono::seconds(20);

// Opens the FIFO for writing, and closes it at once, if the load is not done
// within the bound: a reader blocked in open() is let go by that.
class FifoWriterOfLastResort {
public:
    explicit FifoWriterOfLastResort(fs::path fifo)
        : m_thread([this, fifo] { watch(fifo); })
    {
    }
    ~FifoWriterOfLastResort()
    {
        load_is_done();
        m_thread.join();
    }
    FifoWriterOfLastResort(FifoWriterOfLastResort const&) = delete;
    FifoWriterOfLastResort& operator=(FifoWriterOfLastResort const&) = delete;

    void load_is_done()
    {
        {
            std::lock_guard lock(m_lock);
            m_done = true;
        }
        m_changed.notify_all();
    }
    bool had_to_write()
    {
        std::lock_guard lock(m_lock);
        return m_wrote;
    }

private:
    void watch(fs::path const& fifo)
    {
        std::unique_lock lock(m_lock);
        while (!m_changed.wait_for(lock, hang_bound, [this] { return m_done; })) {
            // Non-blocking: this only succeeds while a reader waits.
            int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                m_wrote = true;
                ::close(writer);
            }
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_done { false };
    bool m_wrote { false };
    std::thread m_thread;
};

// Runs `body` with permission checks made for an ordinary user: root reads a
// file whatever its mode says.
void as_an_ordinary_user(std::function<void()> const& body)
{
    bool root = ::geteuid() == 0;
    constexpr uid_t nobody = 65534;
    if (root) {
        ASSERT_EQ(::seteuid(nobody), 0);
    }
    body();
    if (root) {
        ASSERT_EQ(::seteuid(0), 0);
    }
}

// The written form of `saved`, padded with trailing white space (which the
// reader accepts) to exactly `size` bytes.
std::string usable_file_of_size(std::size_t size)
{
    auto bytes = write_placement_file({ { "main", saved } });
    bytes.resize(size, ' ');
    return bytes;
}

class UnusableStatePathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reachable for the ordinary user of the unreadable case.
        fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        fs::create_directories(file().parent_path());
        fs::permissions(file().parent_path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        memory.cache().replace_all({ { "stale", saved } });
    }

    fs::path file() const { return folder.path() / "com.quorvex.tallygrove" / ".window-state.json"; }

    PlacementSettings settings()
    {
        PlacementSettings settings;
        settings.identifier = "com.quorvex.tallygrove";
        settings.roaming_folder = [this] { return std::optional(folder.path()); };
        return settings;
    }

    TemporaryFolder folder;
    FakeServices services;
    PlacementMemory memory { settings(), services };
};

}

TEST_F(UnusableStatePathTest, AFolderAtThePathIsAnUnusableFile)
{
    fs::create_directory(file());
    write_file(file() / "inside", "kept");
    memory.load();
    EXPECT_TRUE(memory.cache().snapshot().empty());
    EXPECT_EQ(names_in(file()), std::set<std::string> { "inside" });
    EXPECT_EQ(read_file(file() / "inside"), "kept");
}

TEST_F(UnusableStatePathTest, AFifoWithNoWriterDoesNotBlockTheStart)
{
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    {
        FifoWriterOfLastResort writer(file());
        memory.load();
        writer.load_is_done();
        EXPECT_FALSE(writer.had_to_write()) << "the load waited for a writer";
    }
    EXPECT_TRUE(memory.cache().snapshot().empty());
    EXPECT_TRUE(fs::is_fifo(file()));
}

TEST_F(UnusableStatePathTest, AFileFarLargerThanMemoryIsNotRead)
{
    // Sparse: a terabyte that takes no room on the disk.
    write_file(file(), write_placement_file({ { "main", saved } }));
    fs::resize_file(file(), std::uintmax_t { 1 } << 40);
    memory.load();
    EXPECT_TRUE(memory.cache().snapshot().empty());
    EXPECT_EQ(fs::file_size(file()), std::uintmax_t { 1 } << 40);
}

TEST_F(UnusableStatePathTest, TheCapIsTheLargestFileThatIsRead)
{
    struct SizeCase {
        char const* rule;
        std::size_t size;
        bool loaded;
    } const cases[] = {
        { "a usable file exactly at the cap is loaded", largest_placement_file, true },
        { "the same file one byte longer is not", largest_placement_file + 1, false },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.rule);
        write_file(file(), usable_file_of_size(row.size));
        memory.cache().replace_all({ { "stale", saved } });
        memory.load();
        auto expected = row.loaded ? PlacementTable { { "main", saved } } : PlacementTable {};
        EXPECT_EQ(memory.cache().snapshot(), expected);
        EXPECT_EQ(fs::file_size(file()), row.size);
    }
}

TEST_F(UnusableStatePathTest, AFileThatCannotBeReadIsUnusable)
{
    auto bytes = write_placement_file({ { "main", saved } });
    write_file(file(), bytes);
    fs::permissions(file(), fs::perms::none);
    as_an_ordinary_user([&] { memory.load(); });
    EXPECT_TRUE(memory.cache().snapshot().empty());
    fs::permissions(file(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(read_file(file()), bytes);

    // Control: the same file, readable, is loaded by the same user.
    fs::permissions(file(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    as_an_ordinary_user([&] { memory.load(); });
    EXPECT_EQ(memory.cache().snapshot(), (PlacementTable { { "main", saved } }));
}

TEST_F(UnusableStatePathTest, ALinkToAUsableFileIsFollowed)
{
    // The save replaces a link's target; the load reads through it as well.
    auto target = folder.path() / "elsewhere.json";
    write_file(target, write_placement_file({ { "main", saved } }));
    fs::create_symlink(target, file());
    memory.load();
    EXPECT_EQ(memory.cache().snapshot(), (PlacementTable { { "main", saved } }));
}
