// The device file browser: its listing rules, and its dialogs against the instruments' FTP test peer
// (pyftpdlib scripted as the instruments answer) on loopback, with a test answering every question.
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "compat/ini/PrivateProfile.h"
#include "compat/winmsg/WinMsg.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XServer.h"
#include "tools/Pickerdeck/DataBrowsers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTableWidget>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <poll.h>
#include <random>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
namespace winmsg = compat::winmsg;
using namespace pickerdeck;
using namespace std::chrono_literals;

// Checks the browser's text and path rules directly, then its dialogs, first against a scripted
// FTP server and then against an in-memory file manager that gives control over refusals, progress
// and timing. The dialogs live on the test's thread and no exec() runs here, so a test starts an
// action and then pumps events until the browser shows the outcome. Message boxes go to a
// Questions object that answers at once and keeps the texts. The Qt environment is registered
// during static initialisation, before the tests run, and googletest owns it.
const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("PickerdeckTests"));

namespace {

// Reads in binary so bytes compare exactly. A missing file gives an empty string, so a comparison
// with real content fails instead of throwing.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Creates missing parent folders and replaces an existing file, so a test can lay out a tree in
// any order.
void WriteAll(const fs::path& path, const std::string& data)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// The standard fixes the output of mt19937 for a given seed, so a seed stands for the same bytes
// on each run. Different seeds keep files apart, so a mix-up of two downloads shows in the
// contents.
std::string RandomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(gen() & 0xFF);
    return s;
}

std::wstring Wide(const std::string& text)
{
    return Utility::stringToWstring(text, Utility::lenientConversion);
}

// Runs the UI thread's events until the condition holds.
template <class Condition> bool Pump(Condition condition, std::chrono::milliseconds limit = 30s)
{
    // Queued calls and timers of the browser wait for a round of processEvents, so the condition
    // is looked at after each round. The result is false when the limit passes first.
    return support::WaitUntil(
        [&]() {
            QApplication::processEvents();
            return condition();
        },
        limit);
}

// The scripted FTP peer on its own address and a free port, stopped by its process id.
class FtpPeer {
public:
    // Returns once the script has announced its port, so a browser may connect straight away. If
    // anything fails on the way the port stays 0, which BrowserTest::StartPeer checks.
    FtpPeer(const fs::path& root, const std::string& address, int rate = 0)
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        std::vector<std::string> args = {"/usr/bin/python3", FTP_SERVER_SCRIPT,
                                         "--root",           root.string(),
                                         "--user",           "vexu",
                                         "--password",       "vexu",
                                         "--address",        address,
                                         "--port",           "0"};
        // Rate 0 leaves the option out and the peer unthrottled. With 100000 a file of 600000
        // bytes takes about six seconds.
        if (rate)
            args.insert(args.end(), {"--rate", std::to_string(rate)});
        m_pid = support::Spawn(args, {}, out[1]);
        ::close(out[1]);
        std::string line;
        char c = 0;
        // Reads byte by byte up to the first newline, since the running script keeps its end of
        // the pipe open. A silent script ends the loop after 20 seconds.
        pollfd wait{out[0], POLLIN, 0};
        while (m_pid > 0 && ::poll(&wait, 1, 20000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
            line.push_back(c);
        ::close(out[0]);
        // "PORT 40001" gives 40001, as the number starts after the five characters of the prefix.
        // Any other first line leaves the port at 0.
        if (line.rfind("PORT ", 0) == 0)
            m_port = std::atoi(line.c_str() + 5);
    }
    ~FtpPeer()
    {
        // The check matters: kill with 0 would reach the test's own process group, and with -1
        // nearly every process of the user.
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            support::WaitForExit(m_pid, 10s);
        }
    }
    int port() const { return m_port; }

private:
    pid_t m_pid = 0;
    int m_port = 0;
};

// Every question the browser asks, answered by the test.
struct Questions {
    // Replaces the global askers and keeps the previous ones for the destructor. The handlers hold
    // this object's address, so it has to outlive a browser that may still ask; the tests
    // therefore declare it before the browser, which is then destroyed first.
    Questions()
    {
        m_old = winmsg::SetAsker([this](const winmsg::Question& q) {
            std::scoped_lock lock(m_lock);
            asked.push_back(q.text);
            return answer;
        });
        m_oldFiles = winmsg::SetFileAsker([this](const winmsg::FileQuestion& q) {
            std::scoped_lock lock(m_lock);
            saveAsked.push_back(q.start);
            // An empty saveAnswer returns no path, as when a user cancels the file dialog.
            return saveAnswer.empty() ? std::vector<std::wstring>() : std::vector<std::wstring>{saveAnswer};
        });
    }
    ~Questions()
    {
        winmsg::SetAsker(m_old);
        winmsg::SetFileAsker(m_oldFiles);
    }
    // Returns a copy taken under the lock, so a question that arrives meanwhile can't disturb the
    // caller.
    std::vector<std::wstring> Asked()
    {
        std::scoped_lock lock(m_lock);
        return asked;
    }
    int answer = winmsg::IDYES;
    std::wstring saveAnswer;
    std::vector<std::wstring> asked, saveAsked;

private:
    std::mutex m_lock;
    winmsg::Asker m_old;
    winmsg::FileAsker m_oldFiles;
};

// Names come in row order, so an index here is also the row in the view. StripCr lets tests
// compare with the plain name even if the listing left a carriage return on it.
std::vector<std::wstring> Names(const CPickerdeck& browser)
{
    std::vector<std::wstring> names;
    for (const FTP_FILE_ITEM& item : browser.Files().Rows())
        names.push_back(StripCr(item.name));
    return names;
}

// The first match wins and -1 means not listed. For ".." that is row 0, so a listed file of the
// same name has to be addressed by its row number.
int RowOf(const CPickerdeck& browser, const std::wstring& name)
{
    const auto names = Names(browser);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<int>(i);
    return -1;
}

// Replaces the selection instead of adding to it. ASSERT_GE returns without a value on failure, so
// this function must stay void.
void Select(CPickerdeck& browser, const std::vector<std::wstring>& names)
{
    QItemSelectionModel* selection = browser.FileView()->selectionModel();
    selection->clearSelection();
    for (const std::wstring& name : names) {
        const int row = RowOf(browser, name);
        ASSERT_GE(row, 0) << Utility::wstringToString(name);
        selection->select(browser.FileView()->model()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// The status column of the download list's row whose file name ends in `name`.
std::wstring StatusOf(const CPickerdeck& browser, const std::wstring& name)
{
    // A missing row and a row without a status item both give an empty string. As the end of the
    // name is compared, "x.qwd" would also match a row showing "sub/x.qwd", and the first such row
    // is taken.
    QTableWidget* list = browser.DownloadList();
    for (int r = 0; r < list->rowCount(); ++r) {
        const std::wstring shown =
            list->item(r, 0) ? list->item(r, 0)->text().toStdWString() : std::wstring();
        // The length test must come first: for a shorter text the unsigned subtraction would wrap
        // round and compare would throw out_of_range.
        if (shown.size() >= name.size() && shown.compare(shown.size() - name.size(), name.size(), name) == 0)
            return list->item(r, 3) ? list->item(r, 3)->text().toStdWString() : std::wstring();
    }
    return {};
}

class BrowserTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep simultaneous runs and the tests of one run in
        // separate folders.
        m_base = fs::path(Utility::GetDataRoot()) /
                 ("browser-" + std::to_string(::getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        m_root = m_base / "instrument";
        fs::create_directories(m_root);
        m_appData = fs::path(Utility::GetAppDataFolder());
        // The data folder is shared by the tests, so it is emptied first. A leftover a.qwd would
        // make the browser save under a copy name and break the expected paths.
        fs::remove_all(m_appData);
        fs::create_directories(m_appData);
    }
    void TearDown() override
    {
        // The peer is stopped before the folder it serves is deleted.
        m_peer.reset();
        std::error_code ec;
        // The error_code overload doesn't throw, so a failed clean-up doesn't turn into a test
        // failure.
        fs::remove_all(m_base, ec);
    }
    void StartPeer(int rate = 0)
    {
        // The port differs with each peer, so Ftp.ini is written after the peer is up, and a test
        // must call this before it opens a browser.
        m_peer = std::make_unique<FtpPeer>(m_root, kAddress, rate);
        ASSERT_GT(m_peer->port(), 0);
        const std::string file = Utility::JoinPath(Utility::GetConfigFolder(), "Ftp.ini");
        fs::create_directories(Utility::GetConfigFolder());
        WritePrivateProfileString("FTP", "User", "vexu", file.c_str());
        WritePrivateProfileString("FTP", "Password", "vexu", file.c_str());
        WritePrivateProfileString("FTP", "Port", std::to_string(m_peer->port()).c_str(), file.c_str());
        WritePrivateProfileString("FTP", "ProbeIntervalMs", "8000", file.c_str());
    }
    // Shows the browser and waits until it lists the root.
    static void Connect(CPickerdeck& browser)
    {
        browser.StartModeless();
        // Also ends when the browser hides itself, so a failed connection is reported at once and
        // not after the 30 second limit. The ".." row makes even an empty root list something.
        ASSERT_TRUE(Pump([&]() { return browser.Files().Rows().size() > 0 || !browser.isVisible(); }));
        ASSERT_TRUE(browser.isVisible()) << "the connection failed";
    }

    static constexpr const char* kAddress = "127.0.3.144";
    // The wide form must name the same address as kAddress: the peer listens on one and the
    // browsers connect to the other.
    static constexpr const wchar_t* kWideAddress = L"127.0.3.144";
    fs::path m_base, m_root, m_appData;
    std::unique_ptr<FtpPeer> m_peer;
};

} // namespace

// A file manager played by the test: it lists what the test gives, refuses the first downloads it is
// told to, records every download asked for, and reports the progress the test hands it.
class FakeManager final : public IFileManager {
public:
    int Connect(const wchar_t*) override
    {
        // Holds the calling thread until the test fulfils the promise. A promise gives out its
        // future once, so one gate serves one Connect.
        if (connectGate)
            connectGate->get_future().wait();
        return 0;
    }
    int StartMonitor(IFileManagerObserver* observer) override
    {
        std::scoped_lock lock(m_lock);
        // Report sends to this observer; before this call and after Release a report goes nowhere.
        m_observer = observer;
        return 0;
    }
    int StopMonitor() override { return 0; }
    int List(const wchar_t*, std::list<FTP_FILE_ITEM>* items) override
    {
        // The path is ignored, so any folder shows the same listing. Items are appended to what
        // the caller already holds.
        std::scoped_lock lock(m_lock);
        items->insert(items->end(), listing.begin(), listing.end());
        return 0;
    }
    int Download(const wchar_t* remote, const wchar_t* local) override
    {
        std::scoped_lock lock(m_lock);
        // Recorded before a refusal is decided, so Downloads() counts refused attempts too, and
        // retries can be counted and timed.
        m_downloads.push_back({remote, local, std::chrono::steady_clock::now()});
        if (refusals > 0) {
            --refusals;
            return 1;
        }
        // Looked at once the general count is used up. An entry of 2 refuses that path twice and
        // then accepts it, while other paths go through.
        auto refused = refuse.find(remote);
        if (refused != refuse.end() && refused->second > 0) {
            --refused->second;
            return 1;
        }
        return 0;
    }
    int StopTransfer(int, int) override { return 0; }
    int CancelTransfer(int, int) override { return 0; }
    int ResumeTransfer(int, int) override { return 0; }
    int RestartTransfer(int, int) override { return 0; }
    void Release() override
    {
        // Doesn't delete anything: the fake lives on the test's stack, and the test reads
        // `released` afterwards. Dropping the observer stops later reports from reaching a browser
        // that has let go.
        std::scoped_lock lock(m_lock);
        m_observer = nullptr;
        released = true;
    }
    int DeleteFile(const char*) override { return 0; }
    int SendRdm(const char*) override { return 0; }

    struct Asked {
        std::wstring remote, local;
        // A steady clock, so the gaps between attempts aren't disturbed when the system time is
        // set.
        std::chrono::steady_clock::time_point at;
    };
    std::vector<Asked> Downloads()
    {
        // A copy made under the lock, since a download may be recorded on another thread while a
        // test is reading.
        std::scoped_lock lock(m_lock);
        return m_downloads;
    }
    // One progress report, as the monitor thread hands it out.
    void Report(std::list<FTP_TRANSFER_INFO> report)
    {
        // The lock is held across OnProgress and isn't recursive, so the observer must not call
        // Download, List or another locking method from inside it on the same thread.
        std::scoped_lock lock(m_lock);
        if (m_observer)
            m_observer->OnProgress(&report);
    }

    std::list<FTP_FILE_ITEM> listing;
    std::promise<void>* connectGate = nullptr; // Connect waits for it when set
    int refusals = 0;                          // the next downloads refused, whatever their file
    std::map<std::wstring, int> refuse;        // the next downloads of these remote paths refused
    bool released = false;

private:
    std::mutex m_lock;
    IFileManagerObserver* m_observer = nullptr;
    std::vector<Asked> m_downloads;
};

// Browsers made while it lives take the fake as their file manager.
struct UseFake {
    explicit UseFake(FakeManager& fake)
    {
        // The factory keeps a reference and hands out the same fake each time. The fake must
        // therefore be declared before this object, and the browser after it.
        CPickerdeck::SetFileManagerFactory([&fake]() { return &fake; });
    }
    ~UseFake() { CPickerdeck::SetFileManagerFactory({}); }
};

// A listing entry as the FTP side delivers it: the size is decimal text and the time is year to
// second in 14 digits. The browser compares this size with the file that arrives.
FTP_FILE_ITEM File(const wchar_t* name, const wchar_t* size)
{
    FTP_FILE_ITEM item;
    item.type = 1;
    item.name = name;
    item.size = size;
    item.time = L"20240101000000";
    return item;
}

// Repeats the remote and local path of the recorded download, so the report belongs to that row. A
// test that needs a transfer still running changes the state and percentage of the result.
FTP_TRANSFER_INFO Finished(const FakeManager::Asked& download, int id, int64_t size)
{
    FTP_TRANSFER_INFO entry;
    entry.id = id;
    entry.fileIndex = -2;
    entry.remote = download.remote;
    entry.local = download.local;
    entry.size = size;
    entry.percent = 100;
    entry.state = kFtpFinished;
    return entry;
}

// ---- the rules of the list ----

TEST(BrowserText, FilterPatterns)
{
    // The table fixes these rules: the extension is compared with its case, a trailing carriage
    // return is ignored, "|" separates alternatives, and the last extension counts, as in a.b.qwd.
    // "*.*" passes a name without a dot too, while "*.qwd" doesn't.
    struct Case {
        const wchar_t* filter;
        const wchar_t* name;
        bool passes;
    } cases[] = {
        {L"*.qwd", L"run.qwd", true},     {L"*.qwd", L"run.QWD", false},
        {L"*.qwd", L"run.csv", false},    {L"*.qwd", L"run.qwd\r", true},
        {L"*.qwd|*.csv", L"a.csv", true}, {L"*.qwd|*.csv", L"a.txt", false},
        {L"*.*", L"anything", true},      {L"Folder", L"x.bin", true},
        {L"*.mxs", L"MXR900.mxs", true},  {L"*.qwd", L"no-extension", false},
        {L"*.qwd", L"a.b.qwd", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PassesFilter(ParseFilter(c.filter), c.name), c.passes)
            << Utility::wstringToString(c.filter) << " " << Utility::wstringToString(c.name);
}

TEST(BrowserText, SizesInSixtyFourBits)
{
    // A unit changes above 1024 of it, not at 1024: 1024 stays in bytes, 1536 / 1024 gives 1.50
    // kb, and 1048576 is still 1024.00 kb. 4294967296 is 2^32, the first value that 32 bits can't
    // hold. Text that isn't a number is shown unchanged.
    struct Case {
        const wchar_t* size;
        const wchar_t* shown;
    } cases[] = {
        {L"0", L"0 byte"},           {L"1024", L"1024 byte"},    {L"1536", L"1.50 kb"},
        {L"1048576", L"1024.00 kb"}, {L"3145728", L"3.00 M"},    {L"1073741824", L"1024.00 M"},
        {L"5368709120", L"5.00 G"},  {L"4294967296", L"4.00 G"}, {L"12x", L"12x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SizeText(c.size), c.shown) << Utility::wstringToString(c.size);
}

TEST(BrowserText, TimesAreUtcShownInLocalTime)
{
    const char* old = std::getenv("TZ");
    // The value is copied because setenv may invalidate the pointer that getenv returned; `old`
    // later serves just to tell whether TZ was set.
    const std::string saved = old ? old : "";
    ::setenv("TZ", "Asia/Shanghai", 1);
    ::tzset();
    EXPECT_EQ(TimeText(L"20240101000000"), L"2024-01-01 08:00:00");
    // 20:00 UTC plus eight hours is 04:00 on the next day, which here also moves the month and the
    // year.
    EXPECT_EQ(TimeText(L"20231231200000"), L"2024-01-01 04:00:00");
    // Not a time: shown as received.
    for (const wchar_t* bad :
         {L"20241301000000", L"18991231000000", L"20240101250000", L"2024010100000x", L""})
        EXPECT_EQ(TimeText(bad), bad);
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The same instant now reads eight hours earlier, so the zone is looked up at each call and
    // not kept from the first one.
    EXPECT_EQ(TimeText(L"20240101000000"), L"2024-01-01 00:00:00");
    // An unset TZ is restored as unset, not as an empty value, so later tests see the zone they
    // started with.
    if (old)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(BrowserText, LocalNamesNeverLeaveTheFolder)
{
    struct Case {
        const wchar_t* listed;
        const wchar_t* local;
    } cases[] = {
        {L"run.qwd", L"run.qwd"},
        {L"run.qwd\r", L"run.qwd"},
        {L"../x.qwd", L"x.qwd"},
        {L"..\\..\\x.qwd", L"x.qwd"},
        {L"/etc/passwd", L"passwd"},
        {L"..", L""},
        {L".", L""},
        {L"a/..", L""},
        {L"", L""},
        {L"a\tb", L""},
    };
    // The last component counts, with both slash and backslash as separators: "..\..\x.qwd"
    // becomes "x.qwd". When that component is ".", ".." or empty, or holds a tab, the result is
    // empty, which means there is no usable local name.
    for (const Case& c : cases)
        EXPECT_EQ(SafeLocalName(c.listed), c.local) << Utility::wstringToString(c.listed);
    // The root already ends in a backslash, so joining to it must not add a second one.
    EXPECT_EQ(JoinRemote(L"\\", L"a"), L"\\a");
    EXPECT_EQ(JoinRemote(L"\\data", L"a"), L"\\data\\a");
    EXPECT_EQ(ParentRemote(L"\\data"), L"\\");
    EXPECT_EQ(ParentRemote(L"\\data\\sub"), L"\\data");
    // The root is its own parent, so climbing with ".." ends there.
    EXPECT_EQ(ParentRemote(L"\\"), L"\\");
}

TEST(BrowserText, CopiesNeverReplaceAnExistingFile)
{
    const fs::path folder = fs::path(Utility::GetDataRoot()) / "copies";
    fs::create_directories(folder);
    WriteAll(folder / "a.qwd", "first");
    // The copy prefix is put in front until the name is free, so with both "a.qwd" and "复件 a.qwd"
    // present the next name carries it twice.
    EXPECT_EQ(FreeCopyPath(Wide(folder.string()), L"a.qwd"), Wide((folder / "复件 a.qwd").string()));
    WriteAll(folder / "复件 a.qwd", "second");
    EXPECT_EQ(FreeCopyPath(Wide(folder.string()), L"a.qwd"), Wide((folder / "复件 复件 a.qwd").string()));
    EXPECT_EQ(ReadAll(folder / "复件 a.qwd"), "second");
    EXPECT_EQ(LocalFileState(Wide((folder / "a.qwd").string())), 1);
    WriteAll(folder / "a.qwd.dhm", "3");
    // The .dhm file beside it decides: the state becomes 2 although a.qwd itself is still there. 1
    // is a file without such a companion, and 0 is no file, which includes a folder of that name.
    EXPECT_EQ(LocalFileState(Wide((folder / "a.qwd").string())), 2);
    EXPECT_EQ(LocalFileState(Wide((folder / "none.qwd").string())), 0);
    EXPECT_EQ(LocalFileState(Wide(folder.string())), 0);
}

// ---- against the FTP peer ----

TEST_F(BrowserTest, ListsTheFilteredFolderAndNavigates)
{
    WriteAll(m_root / "a.qwd", "a");
    WriteAll(m_root / "b.csv", "b");
    WriteAll(m_root / "C.QWD", "c");
    WriteAll(m_root / "data" / "d.qwd", "d");
    WriteAll(m_root / "data" / "sub" / "e.qwd", "e");
    StartPeer();
    Questions questions;
    CPickerdeck browser(kWideAddress, L"*.qwd", nullptr);
    Connect(browser);
    // b.csv fails the filter and C.QWD fails on its case, while the folder stays: folders aren't
    // filtered, or there would be no way into them.
    EXPECT_EQ(Names(browser), (std::vector<std::wstring>{L"..", L"a.qwd", L"data"}));
    browser.EnterItem(RowOf(browser, L"data"));
    EXPECT_EQ(browser.CurrentFolder(), L"\\data");
    EXPECT_EQ(Names(browser), (std::vector<std::wstring>{L"..", L"d.qwd", L"sub"}));
    // On a folder a double click enters it, as EnterItem does; on a file it starts a download.
    browser.OnItemDoubleClick(RowOf(browser, L"sub"));
    EXPECT_EQ(browser.CurrentFolder(), L"\\data\\sub");
    browser.EnterItem(0);
    EXPECT_EQ(browser.CurrentFolder(), L"\\data");
    // Goes up to the parent, the root, and not to \data\sub, which was visited just before.
    browser.GoBack();
    EXPECT_EQ(browser.CurrentFolder(), L"\\");
    EXPECT_EQ(Names(browser), (std::vector<std::wstring>{L"..", L"a.qwd", L"data"}));

    // A folder that is not there keeps the list and says so.
    browser.GoToPath(L"\\missing");
    EXPECT_EQ(browser.CurrentFolder(), L"\\");
    EXPECT_EQ(questions.Asked(), std::vector<std::wstring>{L"找不到路径！"});
    browser.GoToPath(L"");
    EXPECT_EQ(browser.CurrentFolder(), L"\\");
    // Seven visits leave five entries, so the oldest drop out. The last one, i = 6, is even and
    // goes to \data\sub, which is why that folder stands at the front.
    for (int i = 0; i < 7; ++i)
        browser.GoToPath(i % 2 ? L"\\data" : L"\\data\\sub");
    EXPECT_EQ(browser.History().size(), 5u);
    EXPECT_EQ(browser.History().front(), L"\\data\\sub");

    // The size and time columns of a file, the type of a folder.
    const QAbstractItemModel* model = browser.FileView()->model();
    browser.GoToPath(L"\\data");
    const int row = RowOf(browser, L"d.qwd");
    EXPECT_EQ(model->index(row, 1).data().toString().toStdWString(), L"qwd");
    EXPECT_EQ(model->index(row, 2).data().toString().toStdWString(), L"1 byte");
    EXPECT_EQ(model->index(RowOf(browser, L"sub"), 1).data().toString().toStdWString(), L"文件夹");
    EXPECT_EQ(model->index(0, 1).data().toString().toStdWString(), L"");
}

TEST_F(BrowserTest, LargeFoldersShowTheMarqueeWhileTheirRowsAreBuilt)
{
    // The two counts lie on either side of the limit: 3000 files are listed without the marquee
    // and 3001 with it. The row counts below are one higher because of "..".
    for (int count : {3000, 3001}) {
        std::string listing;
        for (int i = 0; i < count; ++i)
            listing += "type=file;modify=20240101000000;size=" + std::to_string(4294967296LL + i) + "; f" +
                       std::to_string(i) + ".qwd\r\n";
        // The peer answers with the lines of .listing, so the thousands of files needn't exist.
        WriteAll(m_root / ("n" + std::to_string(count)) / ".listing", listing);
    }
    StartPeer();
    Questions questions;
    CPickerdeck browser(kWideAddress, L"*.qwd", nullptr);
    Connect(browser);
    browser.GoToPath(L"\\n3000");
    EXPECT_EQ(browser.Files().Rows().size(), 3001u);
    EXPECT_FALSE(browser.MarqueeShownForLastListing());
    browser.GoToPath(L"\\n3001");
    EXPECT_EQ(browser.Files().Rows().size(), 3002u);
    EXPECT_TRUE(browser.MarqueeShownForLastListing());
    // Sizes of 4 GiB and more, read in 64 bits.
    EXPECT_EQ(browser.FileView()->model()->index(1, 2).data().toString().toStdWString(), L"4.00 G");
}

TEST_F(BrowserTest, ConnectionRefusedEndsTheBrowser)
{
    // Starting the peer first writes a complete Ftp.ini with a port that was free a moment ago.
    StartPeer();
    m_peer.reset(); // nobody listens on the port Ftp.ini names
    Questions questions;
    CDataBrowser browser(kWideAddress, L"*.qwd", nullptr);
    browser.StartModeless();
    ASSERT_TRUE(Pump([&]() { return !browser.isVisible(); }));
    EXPECT_EQ(questions.Asked(), std::vector<std::wstring>{L"连接设备失败！"});
    EXPECT_TRUE(browser.Result().empty());
}

TEST_F(BrowserTest, DataBrowserDownloadsThreeFilesAndEnds)
{
    const std::string bytes[] = {RandomBytes(300000, 1), RandomBytes(1000, 2), RandomBytes(70000, 3)};
    WriteAll(m_root / "rec" / "run-1.qwd", bytes[0]);
    WriteAll(m_root / "rec" / "run-2.qwd", bytes[1]);
    WriteAll(m_root / "rec" / "run-3.csv", bytes[2]);
    // run-1.qwd is already in the data folder, and so is a copy of it: both stay as they are.
    WriteAll(m_appData / "run-1.qwd", "older");
    WriteAll(m_appData / "复件 run-1.qwd", "older copy");
    StartPeer();
    Questions questions;
    CDataBrowser browser(kWideAddress, L"*.qwd|*.csv", nullptr);
    Connect(browser);
    browser.GoToPath(L"\\rec");
    Select(browser, {L"run-1.qwd", L"run-2.qwd", L"run-3.csv"});
    browser.StartDownloads();
    ASSERT_TRUE(Pump([&]() { return !browser.isVisible(); }));
    // 8 is also the result when nothing usable arrived, as the test with the wrong file size
    // shows, so callers have to look at Result() for the files.
    EXPECT_EQ(browser.result(), 8);
    std::vector<std::string> got = browser.Result();
    // Transfers may finish in any order, so the paths are sorted. Strings compare as unsigned
    // bytes, which puts the "复件" names, with their high UTF-8 bytes, after "run-".
    std::sort(got.begin(), got.end());
    const std::vector<std::string> expected = {(m_appData / "run-2.qwd").string(),
                                               (m_appData / "run-3.csv").string(),
                                               (m_appData / "复件 复件 run-1.qwd").string()};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(ReadAll(m_appData / "复件 复件 run-1.qwd"), bytes[0]);
    EXPECT_EQ(ReadAll(m_appData / "run-2.qwd"), bytes[1]);
    EXPECT_EQ(ReadAll(m_appData / "run-3.csv"), bytes[2]);
    EXPECT_EQ(ReadAll(m_appData / "run-1.qwd"), "older");
    EXPECT_EQ(ReadAll(m_appData / "复件 run-1.qwd"), "older copy");
    // Names already taken are solved by copy names, without asking whether to replace the file.
    EXPECT_TRUE(questions.Asked().empty());
}

TEST_F(BrowserTest, HostileNamesStayInsideTheDataFolder)
{
    // The listing names a file up the tree and the parent itself; the peer serves x.qwd from its root.
    WriteAll(m_root / "x.qwd", "outside?");
    WriteAll(m_root / "evil" / ".listing", "type=file;modify=20240101000000;size=8; ../x.qwd\r\n"
                                           "type=file;modify=20240101000000;size=8; ..\r\n");
    StartPeer();
    Questions questions;
    CDataBrowser browser(kWideAddress, L"*.*", nullptr);
    Connect(browser);
    browser.GoToPath(L"\\evil");
    // Row 0 is the browser's own way up; row 2 is a file that the listing calls "..". Both read
    // the same, so they have to be told apart by row.
    ASSERT_EQ(Names(browser), (std::vector<std::wstring>{L"..", L"../x.qwd", L".."}));
    Select(browser, {L"../x.qwd"});
    // Selected by number because RowOf would find row 0 for this name.
    browser.FileView()->selectionModel()->select(browser.FileView()->model()->index(2, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    browser.StartDownloads();
    ASSERT_TRUE(Pump([&]() { return !browser.isVisible(); }));
    // Only the base name is used: the file lands in the data folder, nothing beside it.
    EXPECT_EQ(browser.Result(), std::vector<std::string>{(m_appData / "x.qwd").string()});
    // The parent folder is checked for the .dhm file as well, as a transfer in progress writes
    // there first.
    EXPECT_FALSE(fs::exists(m_appData.parent_path() / "x.qwd"));
    EXPECT_FALSE(fs::exists(m_appData.parent_path() / "x.qwd.dhm"));
    // No local name can be made from "..", so the row is marked interrupted without a download,
    // and it doesn't keep the browser open.
    EXPECT_EQ(StatusOf(browser, L".."), L"下载中断");
}

TEST_F(BrowserTest, CutTransferShowsInterrupted)
{
    WriteAll(m_root / "cut.qwd", RandomBytes(5000, 4));
    // The empty cut.qwd.cut makes the peer break off the transfer of cut.qwd. The filter keeps it
    // out of the list.
    WriteAll(m_root / "cut.qwd.cut", "");
    StartPeer();
    Questions questions;
    CDataBrowser browser(kWideAddress, L"*.qwd", nullptr);
    Connect(browser);
    Select(browser, {L"cut.qwd"});
    browser.StartDownloads();
    ASSERT_TRUE(Pump([&]() { return StatusOf(browser, L"cut.qwd") == L"下载中断"; }));
    EXPECT_TRUE(browser.DownloadPaneShown());
    // A transfer that broke off after its start can still be resumed, so it counts as unfinished
    // and the browser stays open. A download given up before it started doesn't hold the browser
    // like this.
    EXPECT_FALSE(browser.Idle());
    // Closing while it waits asks first; No keeps the browser open.
    questions.answer = winmsg::IDNO;
    browser.close();
    EXPECT_TRUE(browser.isVisible());
    EXPECT_EQ(questions.Asked().back(), L"正在下载文件，是否放弃下载？");
    questions.answer = winmsg::IDYES;
    browser.close();
    EXPECT_FALSE(browser.isVisible());
}

TEST_F(BrowserTest, PauseResumeAndDownloadAgain)
{
    const std::string bytes = RandomBytes(600000, 5);
    WriteAll(m_root / "slow.qwd", bytes);
    StartPeer(100000); // six seconds for the file
    Questions questions;
    CDataBrowser browser(kWideAddress, L"*.qwd", nullptr);
    Connect(browser);
    Select(browser, {L"slow.qwd"});
    browser.StartDownloads();
    ASSERT_TRUE(Pump([&]() { return StatusOf(browser, L"slow.qwd").rfind(L"正在下载", 0) == 0; }));
    QTableWidget* list = browser.DownloadList();
    // The commands work on the selected row of the download list, so a row has to be selected
    // first.
    list->selectRow(0);
    // 32775 resumes, 32776 pauses and 32779 downloads again. What is allowed follows from the
    // status text alone, so the check is static and needs no browser.
    EXPECT_FALSE(CPickerdeck::CommandEnabled(32775, StatusOf(browser, L"slow.qwd")));
    browser.RunDownloadCommand(32776);
    // Checked without pumping: the command sets the status itself and doesn't wait for a report.
    EXPECT_EQ(StatusOf(browser, L"slow.qwd"), L"暂停");
    EXPECT_TRUE(CPickerdeck::CommandEnabled(32775, L"暂停"));
    EXPECT_FALSE(CPickerdeck::CommandEnabled(32776, L"暂停"));
    // The partial data is kept in the .dhm file during the pause.
    EXPECT_TRUE(fs::exists(m_appData / "slow.qwd.dhm"));
    browser.RunDownloadCommand(32775);
    ASSERT_TRUE(Pump([&]() { return StatusOf(browser, L"slow.qwd").rfind(L"正在下载", 0) == 0; }));
    // Starting again shows the stopped status first, and in that state none of the three commands
    // is offered.
    browser.RunDownloadCommand(32779);
    EXPECT_EQ(StatusOf(browser, L"slow.qwd"), L"任务终止");
    for (int command : {32775, 32776, 32779})
        EXPECT_FALSE(CPickerdeck::CommandEnabled(command, L"任务终止"));
    // The whole file is fetched again at the slow rate, another six seconds or so, hence the
    // longer limit.
    ASSERT_TRUE(Pump([&]() { return !browser.isVisible(); }, 60s));
    EXPECT_EQ(browser.Result(), std::vector<std::string>{(m_appData / "slow.qwd").string()});
    EXPECT_EQ(ReadAll(m_appData / "slow.qwd"), bytes);
    EXPECT_TRUE(CPickerdeck::CommandEnabled(32779, L"下载完成"));
    EXPECT_FALSE(CPickerdeck::CommandEnabled(32775, L"下载完成"));
}

TEST_F(BrowserTest, RecorderFolderArrivesWholeUnderItsDownloadFolder)
{
    // A recording as the simulated recorder writes it.
    const fs::path recording = m_root / "recording-1";
    const pid_t sim = support::Spawn({Utility::GetProgramFolder() + "/qwsim", "--model", "MXR900",
                                      "--write-history", recording.string(), "--seconds", "2"});
    ASSERT_EQ(support::WaitForExit(sim, 60s), 0);
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(recording))
        files.push_back(entry.path().filename());
    ASSERT_GT(files.size(), 12u);
    StartPeer();
    Questions questions;
    CMXRDataBrowser browser(kWideAddress, L"*.*", nullptr);
    Connect(browser);
    Select(browser, {L"recording-1"});
    browser.StartDownloads();
    ASSERT_TRUE(Pump([&]() { return !browser.isVisible(); }, 60s));
    // The recorder's browser ends with IDOK, not 8, and its Result() is one folder path instead of
    // a list of files.
    EXPECT_EQ(browser.result(), winmsg::IDOK);
    const fs::path local = m_appData / "MXR_Download" / "recording-1";
    EXPECT_EQ(browser.Result(), Wide(local.string()));
    // The names were collected from the source, so a file that didn't arrive reads as empty and
    // its name is printed.
    for (const fs::path& file : files)
        EXPECT_EQ(ReadAll(local / file), ReadAll(recording / file)) << file;
    EXPECT_TRUE(fs::exists(local / "MXR900.mxs"));
    EXPECT_TRUE(browser.Idle());
}

TEST_F(BrowserTest, RecorderFolderWithASubFolderEndsOnlyWhenItsFilesHaveArrivedToo)
{
    // The file beside the sub-folder comes first in the listing and arrives long before the others.
    WriteAll(m_root / "rec" / "a.bin", "a");
    // At 100000 bytes a second each of these files takes about 2.5 seconds, so a.bin is finished
    // well before them. A browser that ended as soon as the top level was complete would leave
    // these two short.
    std::vector<std::string> bytes;
    for (unsigned i = 0; i < 2; ++i) {
        bytes.push_back(RandomBytes(250000, 10 + i));
        WriteAll(m_root / "rec" / "sub" / ("s" + std::to_string(i) + ".bin"), bytes.back());
    }
    StartPeer(100000);
    Questions questions;
    CMXRDataBrowser browser(kWideAddress, L"*.*", nullptr);
    Connect(browser);
    Select(browser, {L"rec"});
    browser.StartDownloads();
    ASSERT_TRUE(Pump([&]() { return !browser.isVisible(); }, 60s));
    EXPECT_EQ(browser.result(), winmsg::IDOK);
    const fs::path local = m_appData / "MXR_Download" / "rec";
    EXPECT_EQ(browser.Result(), Wide(local.string()));
    EXPECT_EQ(ReadAll(local / "a.bin"), "a");
    // Compared inside EXPECT_TRUE so that a failure doesn't print 250000 random bytes.
    for (unsigned i = 0; i < 2; ++i)
        EXPECT_TRUE(ReadAll(local / "sub" / ("s" + std::to_string(i) + ".bin")) == bytes[i]) << i;
    EXPECT_TRUE(questions.Asked().empty());
}

// ---- against a file manager the test plays ----

TEST(BrowserWithFake, AFileOfTheWrongSizeIsFetchedOnceMoreAndThenLeftOut)
{
    for (bool rightTheSecondTime : {true, false}) {
        FakeManager fake;
        fake.listing = {File(L"a.qwd", L"10")};
        // The order of declaration matters here and in the tests below: the browser is destroyed
        // first, while the factory, the askers and the fake it uses still exist.
        UseFake use(fake);
        Questions questions;
        CDataBrowser browser(L"fake", L"*.qwd", nullptr);
        browser.StartModeless();
        // Two rows are the ".." row and the one file.
        ASSERT_TRUE(Pump([&]() { return browser.Files().Rows().size() == 2; }));
        Select(browser, {L"a.qwd"});
        browser.StartDownloads();
        ASSERT_TRUE(Pump([&]() { return fake.Downloads().size() == 1; }));
        const auto first = fake.Downloads()[0];
        const fs::path local = Utility::wstringToString(first.local);
        EXPECT_EQ(local, fs::path(Utility::GetAppDataFolder()) / "a.qwd");
        // Five bytes on disk against the ten that the listing gave.
        WriteAll(local, "short");
        // The report claims 100 percent of ten bytes in both passes, so what decides is the size
        // of the file on disk.
        fake.Report({Finished(first, 1, 10)});
        // Fetched again, and waited for: the browser is still open.
        ASSERT_TRUE(Pump([&]() { return fake.Downloads().size() == 2; }));
        EXPECT_EQ(fake.Downloads()[1].local, first.local);
        QApplication::processEvents();
        EXPECT_TRUE(browser.isVisible());
        // "0123456789" has the listed ten bytes. "still short" has eleven, so the size must match
        // exactly; a file that is too long is rejected as well.
        WriteAll(local, rightTheSecondTime ? "0123456789" : "still short");
        // The second fetch uses the same paths under a new transfer id.
        fake.Report({Finished(first, 2, 10)});
        ASSERT_TRUE(Pump([&]() { return !browser.isVisible(); }));
        EXPECT_EQ(browser.result(), 8);
        EXPECT_EQ(fake.Downloads().size(), 2u) << "never a third time";
        if (rightTheSecondTime) {
            EXPECT_EQ(browser.Result(), std::vector<std::string>{local.string()});
        } else {
            EXPECT_TRUE(browser.Result().empty());
            EXPECT_EQ(StatusOf(browser, L"a.qwd"), L"下载中断");
        }
        EXPECT_TRUE(fake.released);
        // These tests have no fixture that empties the data folder. Left behind, a.qwd would push
        // the next pass to a copy name and fail the path check above.
        fs::remove(local);
    }
}

TEST(BrowserWithFake, ADownloadThatCannotStartIsRetriedAtMostOnceASecondWhileOthersRun)
{
    FakeManager fake;
    fake.listing = {File(L"a.qwd", L"4"), File(L"b.qwd", L"4")};
    // The key is the full remote path, the root joined with the name. Two refusals mean the third
    // attempt for b succeeds.
    fake.refuse[L"\\b.qwd"] = 2;
    UseFake use(fake);
    Questions questions;
    CDataBrowser browser(L"fake", L"*.qwd", nullptr);
    browser.StartModeless();
    ASSERT_TRUE(Pump([&]() { return browser.Files().Rows().size() == 3; }));
    Select(browser, {L"a.qwd", L"b.qwd"});
    browser.StartDownloads();
    // a runs; b is refused twice, then started by the third retry.
    ASSERT_TRUE(Pump([&]() { return fake.Downloads().size() == 4; }));
    // The order is a, b refused, b refused, b accepted, so entries 2 and 3 are the retries and
    // each is timed against the attempt before it.
    const auto asked = fake.Downloads();
    for (std::size_t i : {2u, 3u}) {
        EXPECT_EQ(asked[i].remote, L"\\b.qwd");
        // 900 ms leaves a tenth of a second of tolerance on the one second between attempts.
        EXPECT_GE(asked[i].at - asked[i - 1].at, 900ms) << i;
    }
    for (const auto& download : {asked[0], asked[3]})
        WriteAll(Utility::wstringToString(download.local), "abcd");
    fake.Report({Finished(asked[0], 1, 4)});
    // b was started from the queue and is waited for.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(browser.isVisible());
    // This report completes the download that the retry started; with nothing left to wait for,
    // the browser closes itself.
    fake.Report({Finished(asked[3], 2, 4)});
    ASSERT_TRUE(Pump([&]() { return !browser.isVisible(); }));
    EXPECT_EQ(browser.Result().size(), 2u);
    for (const auto& download : {asked[0], asked[3]})
        fs::remove(Utility::wstringToString(download.local));
}

TEST(BrowserWithFake, ADownloadThatNeverStartsIsGivenUpWhenNothingElseRuns)
{
    FakeManager fake;
    fake.listing = {File(L"a.qwd", L"4")};
    // Far more refusals than the browser will use, so the download can't succeed by running them
    // down.
    fake.refusals = 1000;
    UseFake use(fake);
    Questions questions;
    CDataBrowser browser(L"fake", L"*.qwd", nullptr);
    browser.StartModeless();
    ASSERT_TRUE(Pump([&]() { return browser.Files().Rows().size() == 2; }));
    Select(browser, {L"a.qwd"});
    browser.StartDownloads();
    // With nothing else running there is no transfer to wait beside, so one retry is made and the
    // row is given up. In the test before, b got three attempts because a was still running.
    ASSERT_TRUE(Pump([&]() { return !browser.isVisible(); }));
    EXPECT_EQ(StatusOf(browser, L"a.qwd"), L"下载中断");
    EXPECT_TRUE(browser.Result().empty());
    EXPECT_EQ(fake.Downloads().size(), 2u) << "the first try and one retry";
}

TEST(BrowserWithFake, ClosingWaitsForTheConnectionToAnswer)
{
    FakeManager fake;
    std::promise<void> gate;
    fake.connectGate = &gate;
    fake.listing = {File(L"a.qwd", L"4")};
    UseFake use(fake);
    Questions questions;
    CDataBrowser browser(L"fake", L"*.qwd", nullptr);
    browser.StartModeless();
    // StartModeless has returned although Connect is held at the gate, so connecting happens on
    // another thread. That thread still uses the file manager, so the close has to be refused.
    browser.close();
    EXPECT_TRUE(browser.isVisible()) << "closed while the file manager was still connecting";
    gate.set_value();
    // The earlier close was dropped, not put off: the browser goes on to list the folder and needs
    // a second close.
    ASSERT_TRUE(Pump([&]() { return browser.Files().Rows().size() == 2; }));
    browser.close();
    EXPECT_FALSE(browser.isVisible());
    EXPECT_TRUE(fake.released);
}

TEST(BrowserWithFake, ClosingAsksWhileAnyStartedDownloadIsStillOnItsWay)
{
    FakeManager fake;
    fake.listing = {File(L"a.qwd", L"4"), File(L"b.qwd", L"4")};
    UseFake use(fake);
    Questions questions;
    CDataBrowser browser(L"fake", L"*.qwd", nullptr);
    browser.StartModeless();
    ASSERT_TRUE(Pump([&]() { return browser.Files().Rows().size() == 3; }));
    Select(browser, {L"a.qwd", L"b.qwd"});
    browser.StartDownloads();
    ASSERT_TRUE(Pump([&]() { return fake.Downloads().size() == 2; }));
    // Both downloads are accepted but just the first is reported finished, which leaves one done
    // and one running.
    const auto asked = fake.Downloads();
    WriteAll(Utility::wstringToString(asked[0].local), "abcd");
    fake.Report({Finished(asked[0], 1, 4)});
    ASSERT_TRUE(Pump([&]() { return StatusOf(browser, L"a.qwd") == L"下载完成"; }));
    // b still runs: closing asks, and No keeps both the browser and b.
    EXPECT_FALSE(browser.Idle());
    questions.answer = winmsg::IDNO;
    browser.close();
    EXPECT_TRUE(browser.isVisible());
    EXPECT_EQ(questions.Asked(), std::vector<std::wstring>{L"正在下载文件，是否放弃下载？"});
    WriteAll(Utility::wstringToString(asked[1].local), "efgh");
    fake.Report({Finished(asked[1], 2, 4)});
    // The refused close leaves nothing behind: once b is finished the browser ends by itself, with
    // both files in its result.
    ASSERT_TRUE(Pump([&]() { return !browser.isVisible(); }));
    EXPECT_TRUE(browser.Idle());
    EXPECT_EQ(browser.Result().size(), 2u);
    for (const auto& download : asked)
        fs::remove(Utility::wstringToString(download.local));
}

TEST(BrowserWithFake, EveryNameThatIsNoPlainNameGetsARowOfItsOwn)
{
    FakeManager fake;
    fake.listing = {File(L".", L"1"), File(L"..", L"1"), File(L"a\tb.qwd", L"1"), File(L"sub/..", L"1")};
    UseFake use(fake);
    Questions questions;
    CDataBrowser browser(L"fake", L"*.*", nullptr);
    browser.StartModeless();
    ASSERT_TRUE(Pump([&]() { return browser.Files().Rows().size() == 5; }));
    QItemSelectionModel* selection = browser.FileView()->selectionModel();
    // Selected by row number, because one of the listed names equals the ".." of row 0.
    for (int row = 1; row <= 4; ++row)
        selection->select(browser.FileView()->model()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    browser.StartDownloads();
    ASSERT_TRUE(Pump([&]() { return !browser.isVisible(); }));
    // None of these names gives a local name, so the file manager is never asked, and the browser
    // ends without waiting for a transfer.
    EXPECT_TRUE(fake.Downloads().empty());
    QTableWidget* list = browser.DownloadList();
    std::vector<std::wstring> shown;
    for (int r = 0; r < list->rowCount(); ++r)
        shown.push_back(list->item(r, 0)->text().toStdWString() + L" " +
                        list->item(r, 3)->text().toStdWString());
    // The rows keep the names as listed. Shown by their local names, which are empty for all four,
    // they would fall together into one row.
    EXPECT_EQ(shown, (std::vector<std::wstring>{L". 下载中断", L".. 下载中断", L"a\tb.qwd 下载中断",
                                                L"sub/.. 下载中断"}));
}

TEST(BrowserWithFake, APausedRowStaysPausedWhenAReportFromBeforeThePauseArrives)
{
    FakeManager fake;
    fake.listing = {File(L"a.qwd", L"1000")};
    UseFake use(fake);
    Questions questions;
    CDataBrowser browser(L"fake", L"*.qwd", nullptr);
    browser.StartModeless();
    ASSERT_TRUE(Pump([&]() { return browser.Files().Rows().size() == 2; }));
    Select(browser, {L"a.qwd"});
    browser.StartDownloads();
    ASSERT_TRUE(Pump([&]() { return fake.Downloads().size() == 1; }));
    // Builds on Finished to get the matching paths, then turns the report into one of a transfer
    // still under way.
    auto running = [&](double percent) {
        FTP_TRANSFER_INFO entry = Finished(fake.Downloads()[0], 1, 1000);
        entry.state = kFtpDownloading;
        entry.percent = percent;
        return entry;
    };
    fake.Report({running(40)});
    ASSERT_TRUE(Pump([&]() { return StatusOf(browser, L"a.qwd") == L"正在下载40.00 %"; }));
    browser.DownloadList()->selectRow(0);
    browser.RunDownloadCommand(32776);
    // The monitor took this report while the transfer was being stopped.
    fake.Report({running(45)});
    // This checks that something does not happen, so there is no condition to wait for; twenty
    // rounds of events give the late report the chance to be handled.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_EQ(StatusOf(browser, L"a.qwd"), L"暂停");
    // Resumed, it shows its progress again.
    browser.RunDownloadCommand(32775);
    // Shows that resuming lifts the block on reports: without that the row would stay paused while
    // its file arrives.
    fake.Report({running(46)});
    ASSERT_TRUE(Pump([&]() { return StatusOf(browser, L"a.qwd") == L"正在下载46.00 %"; }));
}

TEST(BrowserWithFake, TwoDownloadsNeverShareALocalFile)
{
    // Two listed names with the same last component, and the same file started a second time while the
    // first download of it still runs: each download gets a file of its own.
    FakeManager fake;
    // Both names reduce to x.qwd locally. The fake writes no files, so the disk alone would call
    // that name free each time; the browser has to count the names of running downloads as taken
    // too.
    fake.listing = {File(L"x.qwd", L"4"), File(L"sub/x.qwd", L"4")};
    UseFake use(fake);
    Questions questions;
    CDataBrowser browser(L"fake", L"*.qwd", nullptr);
    browser.StartModeless();
    ASSERT_TRUE(Pump([&]() { return browser.Files().Rows().size() == 3; }));
    Select(browser, {L"x.qwd", L"sub/x.qwd"});
    browser.StartDownloads();
    ASSERT_TRUE(Pump([&]() { return fake.Downloads().size() == 2; }));
    // A second download of a file whose first one hasn't finished, which must not write into the
    // same local file.
    browser.OnItemDoubleClick(RowOf(browser, L"x.qwd"));
    ASSERT_TRUE(Pump([&]() { return fake.Downloads().size() == 3; }));
    const fs::path data = Utility::GetAppDataFolder();
    std::vector<std::wstring> locals;
    for (const auto& download : fake.Downloads())
        locals.push_back(download.local);
    EXPECT_EQ(locals, (std::vector<std::wstring>{Wide((data / "x.qwd").string()),
                                                 Wide((data / "复件 x.qwd").string()),
                                                 Wide((data / "复件 复件 x.qwd").string())}));
}
