#include "compat/mailslot/Mailslot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace compat::mailslot;
using namespace std::chrono_literals;

namespace {

// Every test program gets a runtime folder of its own, so slots of parallel runs never meet.
class RuntimeFolder : public testing::Environment {
public:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvix-run-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        ::setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

private:
    std::string m_folder;
};
const auto* const kFolder = testing::AddGlobalTestEnvironment(new RuntimeFolder);

} // namespace

TEST(Mailslot, MessageTravelsWholeAndOnePerDatagram)
{
    MailslotReader reader("\\\\.\\mailslot\\Orvix_COMMAND");
    ASSERT_TRUE(reader.valid());
    EXPECT_EQ(reader.path(), std::string(std::getenv("XDG_RUNTIME_DIR")) + "/mailslot-Orvix_COMMAND");

    std::string start("Orvix_START", 12); // the text and its NUL
    ASSERT_TRUE(WriteMailslot("Orvix_COMMAND", start));
    ASSERT_TRUE(WriteMailslot("\\\\.\\mailslot\\Orvix_COMMAND", "second"));
    std::string got;
    ASSERT_TRUE(reader.Read(got, 5s));
    EXPECT_EQ(got, start);
    ASSERT_TRUE(reader.Read(got, 5s));
    EXPECT_EQ(got, "second");
    EXPECT_FALSE(reader.Read(got, 50ms)); // nothing more: the time-out answers false
}

TEST(Mailslot, LongMessageIsCutToTheReadBuffer)
{
    MailslotReader reader("long");
    ASSERT_TRUE(reader.valid());
    ASSERT_TRUE(WriteMailslot("long", std::string(2000, 'x')));
    std::string got;
    ASSERT_TRUE(reader.Read(got, 5s));
    EXPECT_EQ(got.size(), kMaxMessage);
}

TEST(Mailslot, WriteWithoutReaderFailsAndWritesNothing)
{
    EXPECT_FALSE(WriteMailslot("nobody", "Orvix_START"));
    {
        MailslotReader reader("gone");
        ASSERT_TRUE(reader.valid());
    }
    EXPECT_FALSE(std::filesystem::exists(SlotPath("gone")));
    EXPECT_FALSE(WriteMailslot("gone", "Orvix_START"));
}

TEST(Mailslot, WriteToAReaderThatDoesNotReadNeverWaits)
{
    // The main program writes its start message on its user-interface thread: a slot whose queue is full
    // (a reader that stopped reading) refuses the message instead of holding the writer.
    auto reader = std::make_unique<MailslotReader>("full");
    ASSERT_TRUE(reader->valid());
    auto writes = std::async(std::launch::async, [] {
        int refused = 0;
        for (int i = 0; i < 200; ++i)
            refused += WriteMailslot("full", "Orvix_START") ? 0 : 1;
        return refused;
    });
    bool returned = writes.wait_for(10s) == std::future_status::ready;
    std::string got;
    EXPECT_TRUE(reader->Read(got, 5s)); // what fitted is there
    EXPECT_EQ(got, "Orvix_START");
    reader.reset(); // a writer still waiting wakes up when the slot goes
    ASSERT_TRUE(returned);
    EXPECT_GT(writes.get(), 0);
}

TEST(Mailslot, LiveSlotIsNotTakenOverButStaleOneIs)
{
    {
        MailslotReader first("shared");
        ASSERT_TRUE(first.valid());
        MailslotReader second("shared");
        EXPECT_FALSE(second.valid());
        std::string got;
        EXPECT_FALSE(second.Read(got, 1s)); // fails at once
        ASSERT_TRUE(WriteMailslot("shared", "to first"));
        ASSERT_TRUE(first.Read(got, 5s));
        EXPECT_EQ(got, "to first");
    }

    // A reader that died leaves its socket file behind: bind it by hand and drop it without unlinking.
    std::string path = SlotPath("stale");
    int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(std::filesystem::exists(path));
    MailslotReader reader("stale");
    ASSERT_TRUE(reader.valid());
    ASSERT_TRUE(WriteMailslot("stale", "fresh"));
    std::string got;
    ASSERT_TRUE(reader.Read(got, 5s));
    EXPECT_EQ(got, "fresh");
}

TEST(Mailslot, NamesCannotLeaveTheRuntimeFolder)
{
    std::string folder = std::getenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(SlotPath("../../etc/x"), folder + "/mailslot-x");
    EXPECT_EQ(SlotPath("a b;c"), folder + "/mailslot-a_b_c");
    EXPECT_EQ(SlotPath(".."), "");
    EXPECT_EQ(SlotPath(""), "");
    EXPECT_FALSE(MailslotReader("").valid());
}
