// The file manager against a real FTP server on 127.0.0.1: pyftpdlib run by instrument_ftpd.py, which
// answers as the instruments' FTP service does: it reads command paths in the ANSI code page (GBK), in which
// they go out, and sends its listings in UTF-8, in which they are read.
#include "base/ProgramFolder.h"
#include "base/Logging.h"
#include "base/ReleasePtr.h"
#include "comm/ftp/IFileManager.h"
#include "compat/ini/PrivateProfile.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

// The server is started with this account and startServer writes the same one to Ftp.ini, so
// log-ins succeed unless a test writes other settings.
const char kUser[] = "inst";
const char kPassword[] = "meter";

// A file that cannot be opened gives an empty string, not an error. The command log can therefore
// be read before the server has written it, and a missing resume file reads as no text.
std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeAll(const fs::path& path, const std::string& data)
{
    // Missing parent folders are created, so a test can write data/set/inner/d.csv in one call.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

std::string randomBytes(size_t n, unsigned seed)
{
    // The generator is seeded with a fixed number, so a test gets the same bytes on each run and a
    // failure can be repeated.
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s)
        c = static_cast<char>(gen() & 0xFF);
    return s;
}

bool sameFiles(const fs::path& a, const fs::path& b)
{
    // cmp exits with 0 only for equal contents, so a missing file counts as different. The quotes
    // keep a path with spaces in one piece.
    std::string cmd = "cmp -s '" + a.string() + "' '" + b.string() + "'";
    return std::system(cmd.c_str()) == 0;
}

// Waits up to limit for cond, checking every 20 ms.
bool waitFor(const std::function<bool()>& cond, std::chrono::milliseconds limit = 20s)
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (cond())
            return true;
        std::this_thread::sleep_for(20ms);
    }
    // One last check after the deadline, for a condition that came true during the final sleep.
    return cond();
}

// The scripted server process, stopped by its process id.
class FtpServer {
public:
    // The command log lies beside the served folder, as instrument.commands, and so does not turn
    // up in the listings the tests count.
    explicit FtpServer(const fs::path& root, int rate = 0, int greeting = 220)
        : m_log(root.string() + ".commands")
    {
        std::vector<std::string> args = {
            "/usr/bin/python3", FTP_SERVER_SCRIPT, "--root", root.string(), "--user", kUser,
            "--password",       kPassword,         "--log",  m_log};
        // With rate 0 the option is left out and the script uses its own default.
        if (rate)
            args.insert(args.end(), {"--rate", std::to_string(rate)});
        if (greeting != 220)
            args.insert(args.end(), {"--greeting", std::to_string(greeting)});
        m_pid = support::SpawnListening(std::move(args), m_port);
    }
    ~FtpServer()
    {
        // The check matters because kill with -1 would signal every process this user may signal.
        // waitpid then collects the child, so the server is really gone before TearDown removes
        // its folder.
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    int port() const { return m_port; }
    // Every command line the server received so far.
    std::string commands() const { return readAll(m_log); }

private:
    std::string m_log;
    pid_t m_pid = -1;
    int m_port = 0;
};

using ManagerPtr = Utility::ReleasePtr<IFileManager>;

// Keeps every record the monitor hands out.
class Recorder : public IFileManagerObserver {
public:
    // Runs on the monitor thread while the test thread reads, hence the lock. The records are
    // copied because the list belongs to the manager and is only lent for the call.
    int OnProgress(std::list<FTP_TRANSFER_INFO>* transfers) override
    {
        std::scoped_lock lock(m_lock);
        for (const auto& t : *transfers)
            m_seen.push_back(t);
        ++m_calls;
        return 0;
    }
    // Returns a copy, so the caller can walk the records without holding the lock while the
    // monitor adds more.
    std::vector<FTP_TRANSFER_INFO> seen() const
    {
        std::scoped_lock lock(m_lock);
        return m_seen;
    }
    // The last record seen for (id, file index), if any.
    bool last(int fileIndex, FTP_TRANSFER_INFO& out) const
    {
        std::scoped_lock lock(m_lock);
        // The search goes from the newest record back and compares the file index only. After
        // several single-file downloads, -2 therefore finds the newest record of whichever ran
        // last.
        for (auto it = m_seen.rbegin(); it != m_seen.rend(); ++it)
            if (it->fileIndex == fileIndex) {
                out = *it;
                return true;
            }
        return false;
    }
    // Counts records, not transfers, and takes finished and failed alike. Since a final record
    // should be handed out once, a count of 2 for one download would mean it was reported again.
    int finishedCount(int fileIndex) const
    {
        std::scoped_lock lock(m_lock);
        int n = 0;
        for (const auto& t : m_seen)
            n += t.fileIndex == fileIndex && (t.state == kFtpFinished || t.state == kFtpFailed);
        return n;
    }

private:
    // Mutable so that the const readers can lock it.
    mutable std::mutex m_lock;
    std::vector<FTP_TRANSFER_INFO> m_seen;
    int m_calls = 0;
};

// Gives a test its own temporary folder with two sides: m_root is what the server serves and
// m_local is where downloads land. The order is startServer, then connected, because Connect reads
// the port that startServer writes to Ftp.ini.
class FtpTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = Utility::GetDataRoot() + "/ftp-XXXXXX";
        // mkdtemp replaces the six X in place, which is why it gets the string's own buffer; the
        // pattern holds the real name afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_base = pattern;
        m_root = m_base / "instrument";
        m_local = m_base / "pc";
        fs::create_directories(m_root / "data");
        fs::create_directories(m_local);
    }
    void TearDown() override
    {
        // The manager goes first: releasing it ends the monitor that calls m_recorder and the
        // transfers that still use the server. Only then may the server stop and the folder be
        // removed.
        m_manager.reset();
        m_server.reset();
        // With an error code remove_all does not throw, so a failed clean-up does not fail the
        // test.
        std::error_code ec;
        fs::remove_all(m_base, ec);
    }

    void startServer(int rate = 0, int greeting = 220)
    {
        m_server = std::make_unique<FtpServer>(m_root, rate, greeting);
        ASSERT_GT(m_server->port(), 0);
        // The port is known only once the server is listening, so the settings are written last.
        writeSettings(kUser, kPassword, m_server->port());
    }
    static void writeSettings(const char* user, const char* password, int port)
    {
        std::string file = Utility::JoinPath(Utility::GetConfigFolder(), "Ftp.ini");
        // Each call replaces one key and leaves the others, so a ProbeIntervalMs written before
        // startServer survives.
        WritePrivateProfileString("FTP", "User", user, file.c_str());
        WritePrivateProfileString("FTP", "Password", password, file.c_str());
        WritePrivateProfileString("FTP", "Port", std::to_string(port).c_str(), file.c_str());
    }
    IFileManager& connected()
    {
        m_manager.reset(CreateLinkwayFM());
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
        EXPECT_EQ(m_manager->Connect(L"127.0.0.1"), 0);
        return *m_manager;
    }
    // The progress records of the one transfer started so far, as the monitor reports them.
    int transferId() const
    {
        // Gives -1 until the monitor has reported something, so call it after a wait that has seen
        // a record.
        auto seen = m_recorder.seen();
        return seen.empty() ? -1 : seen.front().id;
    }

    fs::path m_base, m_root, m_local;
    std::unique_ptr<FtpServer> m_server;
    ManagerPtr m_manager;
    Recorder m_recorder;
};

// No server is started here, so these codes come from the manager itself. They are not uniform: 0
// is the failure of DeleteFile and SendRdm, 1 that of the transfer calls and 4 that of the monitor
// calls.
TEST_F(FtpTest, OperationsBeforeConnectAnswerForTheMissingClient)
{
    ManagerPtr m(CreateLinkwayFM());
    ASSERT_TRUE(m);
    std::list<FTP_FILE_ITEM> items;
    EXPECT_EQ(m->List(L"/", &items), 1);
    EXPECT_EQ(m->DeleteFile("/x"), 0);
    EXPECT_EQ(m->SendRdm("/x"), 0);
    EXPECT_EQ(m->Download(L"/x", L"/tmp/x"), 1);
    EXPECT_EQ(m->StartMonitor(nullptr), 1);
    EXPECT_EQ(m->StartMonitor(&m_recorder), 4);
    EXPECT_EQ(m->StopMonitor(), 4);
    EXPECT_EQ(m->StopTransfer(1, -2), 1);
    EXPECT_EQ(m->CancelTransfer(1, -2), 1);
    EXPECT_EQ(m->ResumeTransfer(1, -2), 1);
    EXPECT_EQ(m->RestartTransfer(1, -2), 1);
}

TEST_F(FtpTest, ConnectLogsInWithTheAccountOfTheSettings)
{
    startServer();
    ManagerPtr m(CreateLinkwayFM());
    EXPECT_EQ(m->Connect(L"127.0.0.1"), 0);
    EXPECT_NE(m_server->commands().find(std::string("USER ") + kUser), std::string::npos);
    // A name lookup works as well.
    ManagerPtr byName(CreateLinkwayFM());
    EXPECT_EQ(byName->Connect(L"localhost"), 0);

    // A refused log-in: three attempts, then 2, and later operations answer 2 too.
    writeSettings(kUser, "wrong", m_server->port());
    ManagerPtr refused(CreateLinkwayFM());
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(refused->Connect(L"127.0.0.1"), 2);
    // The bound is 900 and not 1000 ms to leave some slack in the timing.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms); // two pauses of 500 ms
    std::list<FTP_FILE_ITEM> items;
    // The answer is 2 and not 1 because the client exists after a refused log-in; only its
    // connection is missing.
    EXPECT_EQ(refused->List(L"/data", &items), 2);
    EXPECT_EQ(refused->Download(L"/data", m_local.wstring().c_str()), 2);
    std::string log = m_server->commands();
    size_t passes = 0;
    for (size_t at = log.find("PASS"); at != std::string::npos; at = log.find("PASS", at + 1))
        ++passes;
    // Two accepted log-ins send at least one PASS each and the refused one sends three, which
    // makes 5. It is a lower bound because List and Download may have tried to log in again.
    EXPECT_GE(passes, 2u + 3u);
}

TEST_F(FtpTest, GreetingOtherThan220FailsEveryAttempt)
{
    // 421 is the FTP reply for a service that is not available.
    startServer(0, 421);
    ManagerPtr m(CreateLinkwayFM());
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m->Connect(L"127.0.0.1"), 2);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms); // three attempts, 500 ms apart
    // No USER in the log shows that the client gave up at the greeting and did not go on to send
    // the account.
    EXPECT_EQ(m_server->commands().find("USER"), std::string::npos);
}

TEST_F(FtpTest, NameThatDoesNotResolveFailsInsteadOfReachingTheLocalHost)
{
    startServer(); // listens on 127.0.0.1 at the configured port
    ManagerPtr m(CreateLinkwayFM());
    // Names under .invalid are reserved and never resolve. If the failed lookup were taken as
    // address zero, the connection would reach this machine, where the server is listening, and a
    // USER line would show up in its log.
    EXPECT_EQ(m->Connect(L"no-such-instrument.invalid"), 2);
    EXPECT_EQ(m_server->commands().find("USER"), std::string::npos);
}

TEST_F(FtpTest, ListingParsesFilesAndFolders)
{
    writeAll(m_root / "data/REC0001.CSV", std::string(1234, 'x'));
    writeAll(m_root / "data/b.bin", "12");
    fs::create_directories(m_root / "data/DATA");
    startServer();
    IFileManager& m = connected();
    std::list<FTP_FILE_ITEM> items;
    items.push_back({}); // the caller's list is appended to
    ASSERT_EQ(m.List(L"/data", &items), 0);
    // One entry put in beforehand plus two files and one folder makes 4. The first is then dropped
    // so that only listed entries remain.
    ASSERT_EQ(items.size(), 4u);
    items.pop_front();
    // Looking entries up by name keeps the checks independent of the order in which the server
    // lists them.
    std::map<std::wstring, FTP_FILE_ITEM> byName;
    for (auto& i : items)
        byName[i.name] = i;
    ASSERT_EQ(byName.count(L"DATA"), 1u);
    EXPECT_EQ(byName[L"DATA"].type, 0);
    EXPECT_EQ(byName[L"DATA"].size, L"0");
    EXPECT_EQ(byName[L"REC0001.CSV"].type, 1);
    EXPECT_EQ(byName[L"REC0001.CSV"].size, L"1234");
    // The file was only just written, so its time is not known exactly; the check is on the 14
    // digits of a year-to-second time.
    EXPECT_EQ(byName[L"REC0001.CSV"].time.size(), 14u);
    EXPECT_EQ(byName[L"b.bin"].size, L"2");

    // A folder that does not exist fails the CWD.
    EXPECT_EQ(m.List(L"/nothing", &items), 1);
}

TEST_F(FtpTest, ListingCutsAtItsCapAndSurvivesAPause)
{
    fs::create_directories(m_root / "data/slow");
    fs::create_directories(m_root / "data/huge");
    // Fixed listing texts: the parse takes the facts by position, and the last line without CR LF is
    // dropped.
    writeAll(m_root / "data/slow/.listing", "type=file;modify=20240102030405;size=1234; REC0001.CSV\r\n"
                                            "type=dir;modify=20240102030406; DATA\r\n"
                                            "type=file;modify=20240102030407;size=5; LAST.CSV\r\n"
                                            "type=file;modify=20240102030408;size=6; CUT.CSV");
    // A pause in the middle, far longer than a few milliseconds, must not end the listing.
    writeAll(m_root / "data/slow/.pause", "1200");
    const std::string line = "type=file;modify=20240102030405;size=1; " + std::string(60, 'n') + "\r\n";
    std::string huge;
    // 12 MiB of listing text is more than the 10 MiB at which the client cuts, so the cap is
    // certain to be reached.
    while (huge.size() < 12u * 1024 * 1024)
        huge += line;
    writeAll(m_root / "data/huge/.listing", huge);
    startServer();
    IFileManager& m = connected();

    std::list<FTP_FILE_ITEM> items;
    ASSERT_EQ(m.List(L"/data/slow", &items), 0);
    ASSERT_EQ(items.size(), 3u);
    auto it = items.begin();
    EXPECT_EQ(it->name, L"REC0001.CSV");
    EXPECT_EQ(it->time, L"20240102030405");
    EXPECT_EQ(it->size, L"1234");
    ++it;
    EXPECT_EQ(it->name, L"DATA");
    EXPECT_EQ(it->type, 0);
    // The line for DATA carries no size at all; the entry still gets "0".
    EXPECT_EQ(it->size, L"0");
    EXPECT_EQ((++it)->name, L"LAST.CSV");

    // List appends, so the entries of the slow folder must go before the next count.
    items.clear();
    ASSERT_EQ(m.List(L"/data/huge", &items), 0);
    // A line is 40 characters of facts, 60 of name and 2 of line end, so 102 bytes. 10485760 / 102
    // gives 102801 whole lines, and the 58 bytes left over at the cap are a broken line that
    // yields no entry.
    EXPECT_EQ(items.size(), (10u * 1024 * 1024) / line.size());
}

TEST_F(FtpTest, ListingConnectionIsProbedAfterTheProbeIntervalAndReplacedWhenDead)
{
    writeAll(m_root / "data/a.csv", "1");
    writeAll(m_root / "data/b.csv", "2");
    // 8 s on an instrument; the behaviour is the same with a shorter interval.
    WritePrivateProfileString("FTP", "ProbeIntervalMs", "400",
                              Utility::JoinPath(Utility::GetConfigFolder(), "Ftp.ini").c_str());
    // The interval has to be in Ftp.ini before Connect, which hands it to the client once.
    startServer();
    IFileManager& m = connected();
    // Counts USER commands. The test compares the count with an earlier one, so it does not matter
    // how many log-ins Connect itself needed.
    auto logIns = [&] {
        std::string log = m_server->commands();
        size_t n = 0;
        for (size_t at = log.find("USER"); at != std::string::npos; at = log.find("USER", at + 1))
            ++n;
        return n;
    };
    std::list<FTP_FILE_ITEM> items;
    ASSERT_EQ(m.List(L"/data", &items), 0);
    // The second listing follows at once, well inside the 400 ms, so the connection must be used
    // again without a probe.
    ASSERT_EQ(m.List(L"/data", &items), 0);
    EXPECT_EQ(m_server->commands().find("Test onLine Packets"), std::string::npos);
    const size_t before = logIns();

    // Once the interval has passed the connection is probed; the service answers 500 and the connection
    // is kept.
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(m.DeleteFile("/data/a.csv"), 1);
    EXPECT_NE(m_server->commands().find("Test onLine Packets"), std::string::npos);
    EXPECT_EQ(logIns(), before);

    // Once the service has dropped it, the next probe finds it dead and a new one is logged in.
    ASSERT_EQ(m.SendRdm("drop-connection"), 1);
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(m.DeleteFile("/data/b.csv"), 1);
    // Exactly one more log-in, and the delete above returned 1: the connection was replaced within
    // the call and the caller noticed nothing.
    EXPECT_EQ(logIns(), before + 1) << m_server->commands();
}

TEST_F(FtpTest, DeleteAndRdm)
{
    writeAll(m_root / "data/old.csv", "x");
    startServer();
    IFileManager& m = connected();
    EXPECT_EQ(m.DeleteFile("/data/old.csv"), 1);
    EXPECT_FALSE(fs::exists(m_root / "data/old.csv"));
    // The file is gone by now, so the server refuses the second delete and the result is 0.
    EXPECT_EQ(m.DeleteFile("/data/old.csv"), 0);
    EXPECT_EQ(m.SendRdm("/data"), 1);
    EXPECT_NE(m_server->commands().find("RDM /data"), std::string::npos);

    // A command too long for one command line is refused whole: cut short it would lose its line end,
    // and the next command would be read as the rest of it.
    writeAll(m_root / "data/next.csv", "x");
    const std::string longPath = "/data/" + std::string(700, 'p');
    EXPECT_EQ(m.DeleteFile(longPath.c_str()), 0);
    EXPECT_EQ(m.DeleteFile("/data/next.csv"), 1);
    EXPECT_FALSE(fs::exists(m_root / "data/next.csv"));
    // Looking for 100 of the 700 letters also catches a command that was sent in part.
    EXPECT_EQ(m_server->commands().find(std::string(100, 'p')), std::string::npos);
}

// 300 KiB at 64 KiB a second takes almost five seconds. With about one monitor round a second, the
// recorder gets several records of the running transfer before the final one.
TEST_F(FtpTest, SingleFileDownloadReportsProgressAndFinishesOnce)
{
    const std::string content = randomBytes(300 * 1024, 1);
    writeAll(m_root / "data/rec.qwd", content);
    writeAll(m_root / "data/empty.csv", "");
    startServer(64 * 1024); // a few seconds, so the monitor sees it running
    IFileManager& m = connected();
    ASSERT_EQ(m.StartMonitor(&m_recorder), 0);
    const fs::path local = m_local / "rec.qwd";
    ASSERT_EQ(m.Download(L"/data/rec.qwd", local.wstring().c_str()), 0);
    ASSERT_TRUE(waitFor([&] { return m_recorder.finishedCount(-2) > 0; }));
    std::this_thread::sleep_for(2500ms); // two more monitor cycles
    EXPECT_EQ(m_recorder.finishedCount(-2), 1);

    auto seen = m_recorder.seen();
    double lastPercent = 0;
    bool sawRunning = false;
    // The paths and the size must be right in each record, the first included, and the percentage
    // may stand still but not fall.
    for (const auto& t : seen) {
        EXPECT_EQ(t.fileIndex, -2);
        EXPECT_EQ(t.size, static_cast<int64_t>(content.size()));
        EXPECT_EQ(t.remote, L"/data/rec.qwd");
        EXPECT_EQ(t.local, local.wstring());
        EXPECT_GE(t.percent, lastPercent);
        lastPercent = t.percent;
        sawRunning |= t.state == kFtpDownloading;
    }
    EXPECT_TRUE(sawRunning);
    EXPECT_EQ(seen.back().state, kFtpFinished);
    EXPECT_EQ(seen.back().percent, 100);
    // The flag is already set in the record handed out, so the final record itself says that it
    // will not come again.
    EXPECT_EQ(seen.back().reported, 1);
    EXPECT_TRUE(sameFiles(m_root / "data/rec.qwd", local));
    // The .dhm file holds the point to resume from and must not outlive a complete download.
    EXPECT_FALSE(fs::exists(local.string() + ".dhm"));
    // No TYPE on the transfer's own connection: the service is binary from the start.
    EXPECT_NE(m_server->commands().find("REST 0"), std::string::npos);
    EXPECT_EQ(m.StopMonitor(), 0);
    // The first call removed the monitor, so the second finds none and answers 4.
    EXPECT_EQ(m.StopMonitor(), 4);
}

// For the empty file no data arrives, yet the local file must be created and the transfer must end
// as finished. The refused file is the opposite case: a final record but no local file.
TEST_F(FtpTest, ZeroByteFileAndRefusedFileAreReportedOnce)
{
    writeAll(m_root / "data/empty.csv", "");
    startServer();
    IFileManager& m = connected();
    ASSERT_EQ(m.StartMonitor(&m_recorder), 0);
    ASSERT_EQ(m.Download(L"/data/empty.csv", (m_local / "empty.csv").wstring().c_str()), 0);
    ASSERT_TRUE(waitFor([&] { return m_recorder.finishedCount(-2) > 0; }));
    FTP_TRANSFER_INFO t;
    ASSERT_TRUE(m_recorder.last(-2, t));
    EXPECT_EQ(t.state, kFtpFinished);
    EXPECT_TRUE(fs::exists(m_local / "empty.csv"));
    EXPECT_EQ(fs::file_size(m_local / "empty.csv"), 0u);

    // A file the instrument does not have fails at SIZE: failed, size 0, paths set, reported once.
    ASSERT_EQ(m.Download(L"/data/missing.csv", (m_local / "missing.csv").wstring().c_str()), 0);
    // finishedCount(-2) is no use here, because it already counts the empty file from above. The
    // wait therefore looks for the failed state.
    ASSERT_TRUE(waitFor([&] {
        auto seen = m_recorder.seen();
        for (auto& s : seen)
            if (s.state == kFtpFailed)
                return true;
        return false;
    }));
    // Long enough for two more monitor rounds, in which a repeated report would show up.
    std::this_thread::sleep_for(2200ms);
    int failed = 0;
    for (auto& s : m_recorder.seen())
        if (s.state == kFtpFailed) {
            ++failed;
            EXPECT_EQ(s.size, 0);
            EXPECT_EQ(s.remote, L"/data/missing.csv");
            EXPECT_EQ(s.local, (m_local / "missing.csv").wstring());
        }
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(fs::exists(m_local / "missing.csv"));
}

TEST_F(FtpTest, FolderDownloadNumbersItsFilesAndCopiesThemWhole)
{
    writeAll(m_root / "data/set/a.csv", randomBytes(10000, 2));
    writeAll(m_root / "data/set/b.csv", randomBytes(5000, 3));
    writeAll(m_root / "data/set/c.qwd", randomBytes(70000, 4));
    writeAll(m_root / "data/set/inner/d.csv", randomBytes(100, 5));
    startServer();
    IFileManager& m = connected();
    ASSERT_EQ(m.StartMonitor(&m_recorder), 0);
    const fs::path target = m_local / "set";
    ASSERT_EQ(m.Download(L"/data/set", target.wstring().c_str()), 0);
    // The set has three files and one more in its subfolder, so the numbers run from 1 to 4. The
    // subfolder takes no number itself. Which file gets which number is not checked.
    ASSERT_TRUE(waitFor([&] {
        for (int i = 1; i <= 4; ++i)
            if (m_recorder.finishedCount(i) == 0)
                return false;
        return true;
    }));
    for (int i = 1; i <= 4; ++i) {
        FTP_TRANSFER_INFO t;
        ASSERT_TRUE(m_recorder.last(i, t));
        EXPECT_EQ(t.state, kFtpFinished) << i;
        EXPECT_EQ(t.percent, 100);
        EXPECT_EQ(m_recorder.finishedCount(i), 1);
    }
    for (const char* name : {"a.csv", "b.csv", "c.qwd", "inner/d.csv"})
        EXPECT_TRUE(sameFiles(m_root / "data/set" / name, target / name)) << name;
    // The instrument's own separator joins the names on its side; the local paths above join with '/'.
    const std::string commands = m_server->commands();
    // The line end in the searched text pins the whole path, so a longer name that starts the same
    // way would not match.
    EXPECT_NE(commands.find("RETR /data/set\\a.csv\n"), std::string::npos) << commands;
    EXPECT_NE(commands.find("CWD /data/set\\inner\n"), std::string::npos) << commands;
    EXPECT_NE(commands.find("RETR /data/set\\inner\\d.csv\n"), std::string::npos) << commands;
    // No path below the requested folder may be joined with '/'; only the path as the caller gave
    // it contains that character.
    EXPECT_EQ(commands.find("/data/set/"), std::string::npos) << commands;
}

// The second byte of many GBK characters (運 is 0xDF 0x5C) is the byte of '\\': such names are fetched, and
// only a real separator in a name is refused.
TEST_F(FtpTest, FolderDownloadKeepsNamesWhoseGbkFormHoldsTheSeparatorByte)
{
    // One such name belongs to a file and the other to a folder, so both the fetch and the change
    // of folder are covered.
    writeAll(m_root / "data/run/\u904b\u884c.csv", "operation");
    writeAll(m_root / "data/run/\u4e57\u8eca/x.csv", "ride");
    startServer();
    IFileManager& m = connected();
    ASSERT_EQ(m.StartMonitor(&m_recorder), 0);
    const fs::path target = m_local / "run";
    ASSERT_EQ(m.Download(L"/data/run", target.wstring().c_str()), 0);
    ASSERT_TRUE(waitFor([&] { return m_recorder.finishedCount(1) > 0 && m_recorder.finishedCount(2) > 0; }));
    FTP_TRANSFER_INFO t;
    for (int i = 1; i <= 2; ++i) {
        ASSERT_TRUE(m_recorder.last(i, t));
        EXPECT_EQ(t.state, kFtpFinished) << i;
    }
    // The local names are looked up in UTF-8, which shows that the code page used for the commands
    // does not reach the local disk.
    EXPECT_EQ(readAll(target / "\u904b\u884c.csv"), "operation");
    EXPECT_EQ(readAll(target / "\u4e57\u8eca/x.csv"), "ride");
}

// A listing whose data connection cannot be opened is a failure, not an empty folder.
TEST_F(FtpTest, ListingWithoutItsDataConnectionFails)
{
    writeAll(m_root / "data/closed/a.csv", "never listed");
    // The empty .nodata file is the sign for the server script to withhold the data connection for
    // this folder.
    writeAll(m_root / "data/closed/.nodata", "");
    startServer();
    IFileManager& m = connected();
    std::list<FTP_FILE_ITEM> items;
    EXPECT_EQ(m.List(L"/data/closed", &items), 1);
    EXPECT_TRUE(items.empty());

    Utility::SetLogThreshold(20000); // INFO reaches the file
    ASSERT_EQ(m.StartMonitor(&m_recorder), 0);
    const fs::path target = m_local / "closed";
    ASSERT_EQ(m.Download(L"/data/closed", target.wstring().c_str()), 0);
    ASSERT_TRUE(waitFor([&] { return m_recorder.finishedCount(1) > 0; }));
    FTP_TRANSFER_INFO t;
    // With no listing there are no files to number, so the failure is reported once under number 1
    // with the path of the folder itself.
    ASSERT_TRUE(m_recorder.last(1, t));
    EXPECT_EQ(t.state, kFtpFailed);
    EXPECT_EQ(t.remote, L"/data/closed");
    // Release ends the transfer, so its outcome line is in the log before the file is read. The
    // threshold changes only afterwards, or that line could be missing.
    m_manager.reset();
    Utility::SetLogThreshold(60000);
    std::string folder;
    ASSERT_TRUE(GetTempLogFolder(folder));
    const std::string log = readAll(folder + "ftp.log");
    EXPECT_NE(log.find("DownLoaded file:  \" /data/closed \" failed!"), std::string::npos) << log;
    EXPECT_EQ(log.find("DownLoaded file:  \" /data/closed \" successed!"), std::string::npos) << log;
}

TEST_F(FtpTest, LogNamesTheStoppedFolderAndNeverTheAccount)
{
    Utility::SetLogThreshold(20000); // INFO reaches the file
    writeAll(m_root / "data/set/a.qwd", randomBytes(600 * 1024, 8));
    writeAll(m_root / "data/set/b.csv", "12");
    startServer(100 * 1024);
    IFileManager& m = connected();
    ASSERT_EQ(m.StartMonitor(&m_recorder), 0);
    ASSERT_EQ(m.Download(L"/data/set", (m_local / "set").wstring().c_str()), 0);
    // The file needs about six seconds at this rate, so at a little over 10 percent the stop falls
    // in the middle of it.
    ASSERT_TRUE(waitFor([&] {
        FTP_TRANSFER_INFO t;
        return m_recorder.last(1, t) && t.percent > 10;
    }));
    ASSERT_EQ(m.StopTransfer(transferId(), 1), 0);
    m_manager.reset();
    Utility::SetLogThreshold(60000);

    std::string folder;
    ASSERT_TRUE(GetTempLogFolder(folder));
    const std::string log = readAll(folder + "ftp.log");
    EXPECT_NE(log.find("FTP is Constructed()"), std::string::npos);
    EXPECT_NE(log.find("DownLoaing file:  \" /data/set \" "), std::string::npos) << log;
    // The outcome names the folder that was asked for, not the file it was fetching when stopped.
    EXPECT_NE(log.find("DownLoaded file:  \" /data/set \" failed! crashed socket or server reject!"),
              std::string::npos)
        << log;
    // The lower threshold was set before Connect, so the log-in is covered by this check too.
    EXPECT_EQ(log.find(kPassword), std::string::npos);
}

TEST_F(FtpTest, HostileNamesNeverLeaveTheTargetFolder)
{
    writeAll(m_root / "data/evil/ok.csv", "fine");
    // The file exists so that a request for it would succeed and leave a trace, instead of failing
    // unnoticed.
    writeAll(m_root / "data/evil.csv", "outside"); // what "../evil.csv" names on the instrument
    // Six of these names hold a separator, a parent folder or a NUL and must vanish without a
    // record. The name of 600 letters becomes failed record 1 and ok.csv finished record 2. The s
    // suffix keeps the text after the NUL, where a plain literal would end.
    writeAll(m_root / "data/evil/.listing", "type=file;modify=20240102030405;size=7; ../evil.csv\r\n"
                                            "type=file;modify=20240102030405;size=7; sub/../../evil.csv\r\n"
                                            "type=dir;modify=20240102030405; ..\r\n"
                                            "type=dir;modify=20240102030405; /tmp\r\n"
                                            "type=file;modify=20240102030405;size=7; back\\slash.csv\r\n"
                                            "type=file;modify=20240102030405;size=7; nul\0.csv\r\n"s +
                                                "type=file;modify=20240102030405;size=7; " +
                                                std::string(600, 'L') + "\r\n" +
                                                "type=file;modify=20240102030405;size=4; ok.csv\r\n");
    startServer();
    IFileManager& m = connected();
    ASSERT_EQ(m.StartMonitor(&m_recorder), 0);
    // Two levels down, so that both "../evil.csv" and "sub/../../evil.csv" would land in deep,
    // still under m_local, where the walk below would find them.
    const fs::path target = m_local / "deep" / "target";
    ASSERT_EQ(m.Download(L"/data/evil", target.wstring().c_str()), 0);
    // The name too long for its field is refused, never fetched under a cut name: a failed record of its own.
    ASSERT_TRUE(waitFor([&] { return m_recorder.finishedCount(1) > 0 && m_recorder.finishedCount(2) > 0; }));
    // Gives the monitor another round, in which a third record would appear if one more file had
    // been taken up.
    std::this_thread::sleep_for(1500ms);
    FTP_TRANSFER_INFO t;
    ASSERT_TRUE(m_recorder.last(1, t));
    EXPECT_EQ(t.state, kFtpFailed);
    ASSERT_TRUE(m_recorder.last(2, t));
    EXPECT_EQ(t.state, kFtpFinished);
    EXPECT_FALSE(m_recorder.last(3, t)); // nothing else was fetched
    EXPECT_EQ(readAll(target / "ok.csv"), "fine");
    std::vector<fs::path> written;
    for (auto& e : fs::recursive_directory_iterator(m_local))
        written.push_back(e.path());
    EXPECT_EQ(written.size(), 3u) << "deep, deep/target, deep/target/ok.csv and nothing else";
    EXPECT_FALSE(fs::exists("/tmp/evil.csv"));
    std::string log = m_server->commands();
    // The names must not even be asked for; checking only the local disk would miss a request that
    // failed.
    EXPECT_EQ(log.find("evil.csv"), std::string::npos);
    EXPECT_EQ(log.find("slash"), std::string::npos);
    EXPECT_EQ(log.find("LLLL"), std::string::npos);
}

// Checks both sides of the limit: 511 letters are kept and 512 are left out. The listing still
// succeeds, whereas a folder download reports such a name as a failed record.
TEST_F(FtpTest, ListingLeavesOutNamesTooLongForTheirField)
{
    fs::create_directories(m_root / "data/long");
    writeAll(m_root / "data/long/.listing",
             "type=file;modify=20240102030405;size=7; "s + std::string(511, 'K') + "\r\n" +
                 "type=file;modify=20240102030405;size=7; " + std::string(512, 'L') + "\r\n");
    startServer();
    IFileManager& m = connected();
    std::list<FTP_FILE_ITEM> items;
    ASSERT_EQ(m.List(L"/data/long", &items), 0);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.front().name, std::wstring(511, L'K'));
}

TEST_F(FtpTest, ResumeFileDecidesTheOffset)
{
    const std::string content = randomBytes(50000, 6);
    writeAll(m_root / "data/rec.qwd", content);
    startServer();
    IFileManager& m = connected();
    ASSERT_EQ(m.StartMonitor(&m_recorder), 0);
    const fs::path local = m_local / "rec.qwd";
    const std::string dhm = local.string() + ".dhm";

    // One starting state of the local side and the REST command it must lead to.
    struct Case {
        const char* name;
        size_t localBytes; // taken from the right content
        const char* dhm;   // null: no resume file
        const char* rest;
    };
    // The number is read up to the first other character, so "4096*note" means 4096. With 9000
    // bytes and offset 8192 the last 808 are cut and fetched again. With 1000 bytes an offset of
    // 4096 would leave a gap, so the download starts at 0.
    const Case cases[] = {
        {"resumes from the recorded offset", 4096, "4096*note", "REST 4096"},
        {"cuts bytes written after the recorded offset", 9000, "8192", "REST 8192"},
        {"offset beyond the local file starts over", 1000, "4096", "REST 0"},
        {"no resume file starts over", 30000, nullptr, "REST 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string before = m_server->commands();
        // A stale local file that does not match the instrument's beyond the offset.
        std::string partial = content.substr(0, c.localBytes);
        // Without a resume file the local part is filled with wrong bytes, so keeping any of it
        // would make the comparison fail.
        if (!c.dhm)
            partial = std::string(c.localBytes, 'z');
        writeAll(local, partial);
        if (c.dhm)
            writeAll(dhm, c.dhm);
        else
            fs::remove(dhm);
        // The number of records so far, from whatever state. The wait starts there because the
        // finished records of earlier cases are still in the list.
        int finished = static_cast<int>(m_recorder.seen().size());
        ASSERT_EQ(m.Download(L"/data/rec.qwd", local.wstring().c_str()), 0);
        ASSERT_TRUE(waitFor([&] {
            auto seen = m_recorder.seen();
            for (size_t i = static_cast<size_t>(finished); i < seen.size(); ++i)
                if (seen[i].state == kFtpFinished)
                    return true;
            return false;
        }));
        // The log only grows, so cutting off its earlier length leaves the commands of this case.
        std::string sent = m_server->commands().substr(before.size());
        // The line end keeps "REST 4096" from matching a longer number such as 40960.
        EXPECT_NE(sent.find(std::string(c.rest) + "\n"), std::string::npos) << sent;
        EXPECT_TRUE(sameFiles(m_root / "data/rec.qwd", local));
        EXPECT_FALSE(fs::exists(dhm));
    }

    // A resumed download that ends before its first byte keeps its resume point: the next one goes on
    // from the same offset instead of starting over.
    writeAll(local, content.substr(0, 4096));
    writeAll(dhm, "4096");
    // The .cut file next to the recording makes the server script end the transfer before its
    // first byte.
    writeAll(m_root / "data/rec.qwd.cut", "");
    ASSERT_EQ(m.Download(L"/data/rec.qwd", local.wstring().c_str()), 0);
    ASSERT_TRUE(waitFor([&] {
        FTP_TRANSFER_INFO t;
        return m_recorder.last(-2, t) && t.state == kFtpStopped;
    }));
    // The part on disk is untouched, so it still fits the recorded offset.
    EXPECT_EQ(fs::file_size(local), 4096u);
    fs::remove(m_root / "data/rec.qwd.cut");
    std::string before = m_server->commands();
    ASSERT_EQ(m.Download(L"/data/rec.qwd", local.wstring().c_str()), 0);
    // The newest record is the stopped one until the new download reports, so a finished state
    // here can only come from the new download.
    ASSERT_TRUE(waitFor([&] {
        FTP_TRANSFER_INFO t;
        return m_recorder.last(-2, t) && t.state == kFtpFinished;
    }));
    EXPECT_NE(m_server->commands().substr(before.size()).find("REST 4096\n"), std::string::npos);
    EXPECT_TRUE(sameFiles(m_root / "data/rec.qwd", local));
}

TEST_F(FtpTest, SizesBeyondTwoGibibytesAreKept)
{
    // That is 3221225472 bytes, above the 2147483647 a signed 32-bit number can hold, so a size
    // cut to 32 bits would not match below.
    const int64_t size = 3LL * 1024 * 1024 * 1024; // sparse on the server's disk
    {
        // Creates the empty file that is then stretched; the inner block closes it first.
        std::ofstream out(m_root / "data/long.qwd", std::ios::binary);
    }
    fs::resize_file(m_root / "data/long.qwd", static_cast<uintmax_t>(size));
    startServer();
    IFileManager& m = connected();
    ASSERT_EQ(m.StartMonitor(&m_recorder), 0);
    const fs::path local = m_local / "long.qwd";
    ASSERT_EQ(m.Download(L"/data/long.qwd", local.wstring().c_str()), 0);
    ASSERT_TRUE(waitFor([&] { return !m_recorder.seen().empty(); }));
    FTP_TRANSFER_INFO t;
    ASSERT_TRUE(m_recorder.last(-2, t));
    EXPECT_EQ(t.size, size);
    EXPECT_EQ(t.state, kFtpDownloading);
    EXPECT_GT(t.percent, 0);
    // One percent of this file is about 32 MB, so the check relies on the first monitor round
    // coming early in the transfer.
    EXPECT_LT(t.percent, 1);
    // Ends the transfer instead of fetching 3 GiB. The local file must be gone when the call
    // returns, since nothing waits before the next check.
    EXPECT_EQ(m.CancelTransfer(t.id, -2), 0);
    EXPECT_FALSE(fs::exists(local));
}

// Puts a test in the middle of a running single-file download, with the monitor on and the
// transfer's id known.
class FtpTransferControlTest : public FtpTest {
protected:
    // A 600 KiB file at 100 KiB/s: about five seconds, long enough to stop it on the way.
    void SetUp() override
    {
        FtpTest::SetUp();
        m_content = randomBytes(600 * 1024, 7);
        writeAll(m_root / "data/big.qwd", m_content);
        startServer(100 * 1024);
        connected();
        ASSERT_EQ(m_manager->StartMonitor(&m_recorder), 0);
        m_file = m_local / "big.qwd";
        ASSERT_EQ(m_manager->Download(L"/data/big.qwd", m_file.wstring().c_str()), 0);
        // Past 10 percent means more than 61440 of the 614400 bytes have arrived, so there is a
        // part worth keeping or removing.
        ASSERT_TRUE(waitFor([&] {
            FTP_TRANSFER_INFO t;
            return m_recorder.last(-2, t) && t.percent > 10;
        }));
        // The wait has seen at least one record, so the id is not -1.
        m_id = transferId();
    }
    // atoll stops at the first character that is not a digit and gives 0 for no text, so 0 also
    // stands for a missing resume file.
    int64_t dhmOffset() const { return std::atoll(readAll(m_file.string() + ".dhm").c_str()); }
    bool finished() const
    {
        FTP_TRANSFER_INFO t;
        return m_recorder.last(-2, t) && t.state == kFtpFinished;
    }

    std::string m_content;
    fs::path m_file;
    int m_id = -1;
};

TEST_F(FtpTransferControlTest, StopKeepsThePartAndResumeContinuesFromIt)
{
    ASSERT_EQ(m_manager->StopTransfer(m_id, -2), 0);
    // Longer than one monitor round, so the stopped state has reached the recorder.
    std::this_thread::sleep_for(1200ms);
    FTP_TRANSFER_INFO t;
    ASSERT_TRUE(m_recorder.last(-2, t));
    EXPECT_EQ(t.state, kFtpStoppedByUser);
    int64_t offset = dhmOffset();
    ASSERT_GT(offset, 0);
    // The resume file and the part on disk must agree: a higher offset would leave a gap and a
    // lower one would fetch bytes twice.
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(m_file)), offset);
    EXPECT_LT(offset, static_cast<int64_t>(m_content.size()));

    ASSERT_EQ(m_manager->ResumeTransfer(m_id, -2), 0);
    ASSERT_TRUE(waitFor([&] { return finished(); }));
    EXPECT_NE(m_server->commands().find("REST " + std::to_string(offset) + "\n"), std::string::npos);
    EXPECT_TRUE(sameFiles(m_root / "data/big.qwd", m_file));
    EXPECT_FALSE(fs::exists(m_file.string() + ".dhm"));
    // A resumed transfer keeps its id, so the caller can go on using the one it has.
    EXPECT_EQ(m_recorder.seen().back().id, m_id);
}

TEST_F(FtpTransferControlTest, RestartStartsAgainFromTheFirstByte)
{
    // The first start already sent REST 0, so only the commands after this point prove that the
    // restart did.
    std::string before = m_server->commands();
    ASSERT_EQ(m_manager->RestartTransfer(m_id, -2), 0);
    ASSERT_TRUE(waitFor([&] { return finished(); }));
    EXPECT_NE(m_server->commands().substr(before.size()).find("REST 0\n"), std::string::npos);
    EXPECT_TRUE(sameFiles(m_root / "data/big.qwd", m_file));
}

TEST_F(FtpTransferControlTest, CancelRemovesTheRecordAndThePartialFiles)
{
    ASSERT_EQ(m_manager->CancelTransfer(m_id, -2), 0);
    // Checked without a wait: the files must be gone by the time CancelTransfer returns.
    EXPECT_FALSE(fs::exists(m_file));
    EXPECT_FALSE(fs::exists(m_file.string() + ".dhm"));
    size_t seen = m_recorder.seen().size();
    // Two monitor rounds, in which a record that was left behind would be reported again.
    std::this_thread::sleep_for(2200ms);
    EXPECT_EQ(m_recorder.seen().size(), seen); // nothing more to report
    // The record no longer exists, so the same id and index now answer 1, not found.
    EXPECT_EQ(m_manager->CancelTransfer(m_id, -2), 1);
    EXPECT_EQ(m_manager->StopTransfer(m_id, -2), 1);
}

// Linux shows each open descriptor of the process as a link in /proc/self/fd. The test picks out
// the two files of the download by the link's target and reads their open flags.
TEST_F(FtpTransferControlTest, OpenLocalFilesAreNotHandedToChildProcesses)
{
    // The file being written and its resume file, as this process holds them while the download runs.
    int found = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        // The error code form is needed because other threads may close a descriptor between the
        // listing and this read; such an entry is skipped.
        fs::path target = fs::read_symlink(e.path(), ec);
        if (ec || (target != m_file && target.string() != m_file.string() + ".dhm"))
            continue;
        ++found;
        std::ifstream info("/proc/self/fdinfo/" + e.path().filename().string());
        std::string key;
        unsigned long flags = 0;
        while (info >> key)
            if (key == "flags:") {
                // fdinfo writes the flags in octal, so reading them as decimal would test the
                // wrong bits.
                info >> std::oct >> flags;
                break;
            }
        // O_CLOEXEC has the kernel close the descriptor on exec, so a program started during a
        // download does not keep the file open.
        EXPECT_NE(flags & O_CLOEXEC, 0u) << target;
    }
    // The recording and its resume file. Without this count the test would also pass if the loop
    // found neither.
    EXPECT_EQ(found, 2);
}

TEST_F(FtpTransferControlTest, ReleaseEndsWithinItsBound)
{
    auto start = std::chrono::steady_clock::now();
    m_manager.reset();
    // At this rate about five seconds of the file are still to come, so staying under 4.5 shows
    // that Release breaks the transfer off and does not wait for its end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4500ms);
    // The recorder belongs to the fixture, so it can still be asked after the manager is gone.
    EXPECT_FALSE(finished());
}

} // namespace
