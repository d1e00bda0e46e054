// The online recording against real peers: the simulated QW750 for the storage set-up (its command history
// and read-backs) and its storage, the instruments' FTP peer for the download, and the copies a save makes.
#include "app/device/CQwInfo.h"
#include "app/device/QwInfoLayout.h"
#include "app/device/Qw750Device.h"
#include "app/device/tests/AnalyserBench.h"
#include "base/ProgramFolder.h"
#include "compat/ini/PrivateProfile.h"
#include "views/lvrt/online/OnlineAnalystControl.h"
#include "tests/support/FtpPeer.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

using lvrt::COnlineAnalystControl;
using namespace storagetest;

namespace {

std::string Narrow(const std::wstring& text)
{
    return {text.begin(), text.end()}; // the stems are digits
}

std::wstring Wide(const std::string& text)
{
    return {text.begin(), text.end()};
}

struct Bench : devtest::AnalyserBench<device::Qw750Device> {
    explicit Bench(std::vector<std::string> args = {"--model", "QW750"})
        : AnalyserBench(std::move(args), L"QW750-IP:127.0.0.1", L"QW750")
    {
    }
    // The headers the simulator received since the last clear, one by one.
    std::vector<std::string> History()
    {
        std::istringstream in(Ask(":SIMulator:HISTory?"));
        std::vector<std::string> headers;
        for (std::string h; in >> h;)
            headers.push_back(h);
        return headers;
    }
};

// Keeps every progress value the download reports. A value from the file manager's monitor is kept only
// once the download thread (the test's own) has reported again or a while has gone by, so that a monitor
// report racing the download thread's count lands in the order that shows a regression.
struct Progress {
    std::shared_ptr<COnlineAnalystControl::ProgressCallback> Callback()
    {
        return std::make_shared<COnlineAnalystControl::ProgressCallback>([this](const double* value) {
            std::unique_lock lock(m_lock);
            if (std::this_thread::get_id() == m_downloader) {
                ++m_downloaderReports;
                m_reported.notify_all();
            } else {
                const unsigned seen = m_downloaderReports;
                m_reported.wait_for(lock, std::chrono::seconds(2),
                                    [&] { return m_downloaderReports != seen; });
            }
            values.push_back(*value);
        });
    }
    std::vector<double> Values()
    {
        std::scoped_lock lock(m_lock);
        return values;
    }
    std::vector<double> values;
    std::mutex m_lock;
    std::condition_variable m_reported;
    unsigned m_downloaderReports = 0;
    const std::thread::id m_downloader = std::this_thread::get_id();
};

} // namespace

TEST(OnlineRecording, TheStorageStemIsZeroPaddedSoThatNoTwoDatesShareOne)
{
    auto stem = [](int year, int month, int day, int hour, int minute, int second) {
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_sec = second;
        return COnlineAnalystControl::MakeStorageStem(t);
    };
    EXPECT_EQ(stem(2024, 3, 15, 9, 5, 7), L"20240315090507");
    EXPECT_NE(stem(2024, 1, 11, 10, 20, 30), stem(2024, 11, 1, 10, 20, 30));
    EXPECT_NE(stem(2024, 12, 1, 1, 1, 1), stem(2024, 1, 21, 1, 1, 1));
}

TEST(OnlineRecording, TakesPlainFileNamesFromTheListingOnly)
{
    const std::pair<std::wstring, const wchar_t*> cases[] = {
        {L"20240315090507_0001.qwd", L"20240315090507_0001.qwd"},
        {L"20240315090507_0002.qwd\r", L"20240315090507_0002.qwd"},
        {L"../x", nullptr},
        {L"a/b", nullptr},
        {L"a\\b", nullptr},
        {L"..", nullptr},
        {L".", nullptr},
        {L"x..y", nullptr},
        {L"", nullptr},
        {L"a\tb", nullptr},
    };
    for (const auto& [listed, plain] : cases) {
        const auto name = COnlineAnalystControl::PlainListedName(listed);
        EXPECT_EQ(name.has_value(), plain != nullptr) << Narrow(listed);
        if (name && plain) {
            EXPECT_EQ(*name, plain);
        }
    }
}

TEST(OnlineRecording, TheRecordingGroupIsTheGroupOfTheFirstThreePhaseElementCountedAmongTheWiredOnes)
{
    namespace layout = device::layout;
    struct Case {
        const char* what;
        std::vector<int> wiring; // per element, every element of a group carrying its kind
        int groups;
        int first;
    };
    const Case cases[] = {
        {"3P4W on 0 to 2", {3, 3, 3, 0, 0, 0, 0}, 3, 0},
        {"two 1P2W, then 3P3W on 2 and 3: the group of element 1", {0, 0, 2, 2, 0, 0, 0}, 3, 1},
        {"no group count", {3, 3, 3, 0, 0, 0, 0}, 0, 0},
        {"no three-phase element among the counted ones", {0, 0, 0, 3, 3, 3, 0}, 3, 0},
        {"1P3W on 0 and 1, 3P4W on 2 to 4", {1, 1, 3, 3, 3, 0, 0}, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CQwInfo info;
        info.InitDeviceInfoDefaults(7, 0, 0);
        records::set(info.MutableSection(layout::kGeneral), layout::general::kWiringGroups,
                     static_cast<std::uint32_t>(c.groups));
        for (int e = 0; e < 7; ++e)
            records::set(info.MutableSection(layout::kElement, e), layout::element::kWiring,
                         static_cast<std::int32_t>(c.wiring[static_cast<size_t>(e)]));
        EXPECT_EQ(COnlineAnalystControl::RecordingGroupStart(&info), c.first);
    }
}

namespace {

// The set-up's commands as the instrument receives them, in order; the rate steps only when the instrument
// does not already run at 20 ms.
std::vector<std::string> SetUpCommands(bool setsRate)
{
    std::vector<std::string> c = {":DISP:MODE",
                                  ":STORe:STOP",
                                  ":STORe:RESET",
                                  ":STORe:FILE:LIMit",
                                  ":STORE:FILE:SIZE",
                                  ":STORe:INTerval:FRAMe",
                                  ":STORe:FILE:TYPE",
                                  ":STORe:FILE:ANAMing",
                                  ":STORe:FILE:DIRectory",
                                  ":STORe:FILE:NAME",
                                  ":STORe:AUTO",
                                  ":STORe:ITEM",
                                  ":STORe:MODE",
                                  ":STORe:SMODe",
                                  ":STORe:NUMeric:MOTor:ALL",
                                  ":STORe:NUMeric:USER:ALL",
                                  ":STORe:NUMeric:HARMonic:ALL",
                                  ":STORe:WAVE:ALL",
                                  ":RATE?"};
    if (setsRate) {
        // The controller reads the rate back for the device's information itself, then the set-up does.
        c.push_back(":RATE");
        c.push_back(":RATE?");
        c.push_back(":RATE?");
    }
    c.push_back(":DISPlay:WAVE:TIME:STARt");
    c.push_back(":DISPlay:WAVE:TIME:END");
    for (int n = 1; n <= 7; ++n) {
        c.push_back(":STORe:WAVE:U" + std::to_string(n));
        c.push_back(":STORe:WAVE:I" + std::to_string(n));
    }
    c.push_back(":INPUT:CURRENT:AUTO:ALL");
    c.push_back(":INPut:SYNChronize:ALL");
    c.push_back(":STORe:START");
    return c;
}

} // namespace

TEST(OnlineRecording, SetsTheStorageUpStepByStepAndRecordsTheTestGroupAndTheDcElement)
{
    for (const int rate : {500, 20}) {
        SCOPED_TRACE(rate);
        Bench bench({"--model", "QW750", "--samples", "8", "--update-ms", std::to_string(rate)});
        ASSERT_TRUE(bench.Connect());
        TempFolder local;
        COnlineAnalystControl control;
        // The simulator wires 3P4W on elements 1 to 3: the DC link measured on element 4.
        control.Init(&bench.device, bench.device.Cache(), 3);
        bench.Ask(":SIMulator:HISTory:CLEar;*IDN?");
        std::wstring error;
        ASSERT_TRUE(control.StartStorage(local.path.wstring(), error)) << Narrow(error);
        std::vector<std::string> history = bench.History();
        // What the device's own link sends beside the set-up (its identity question above) is not ours.
        history.erase(std::remove(history.begin(), history.end(), "*IDN?"), history.end());
        EXPECT_EQ(history, SetUpCommands(rate != 20));
        EXPECT_EQ(bench.Ask(":RATE?"), "20MS");
        EXPECT_EQ(bench.Ask(":STORe:FILE:NAME?"), Narrow(control.StorageStem()));
        EXPECT_EQ(bench.Ask(":STORe:FILE:DIRectory?"), "root\\local");
        EXPECT_EQ(bench.Ask(":STORe:ITEM?"), "NWAVE");
        std::string channels;
        for (int n = 1; n <= 7; ++n)
            channels += bench.Ask(":STORe:WAVE:U" + std::to_string(n) + "?") +
                        bench.Ask(":STORe:WAVE:I" + std::to_string(n) + "?");
        EXPECT_EQ(channels, "11111111000000");
        control.StopAndResetStorage();
    }
}

TEST(OnlineRecording, AnInstrumentThatKeepsAnotherRateStopsTheSetUpBeforeTheStorageStarts)
{
    // The instrument refuses the rate (the old one stays) and resets its interface, as one without the
    // 20 ms rate does: the rate reads back as 500 ms.
    Bench bench({"--model", "QW750", "--samples", "8", "--fault", "kind=refuse,target=rate"});
    ASSERT_TRUE(bench.Connect());
    TempFolder local;
    COnlineAnalystControl control;
    control.Init(&bench.device, bench.device.Cache(), -1);
    bench.Ask(":SIMulator:HISTory:CLEar;*IDN?");
    std::wstring error;
    EXPECT_FALSE(control.StartStorage(local.path.wstring(), error));
    EXPECT_EQ(error, L"设置更新率失败，请确认设备或者网络是否运行正常且设备是否支持20ms更新率");
    const std::vector<std::string> history = bench.History();
    EXPECT_EQ(std::count(history.begin(), history.end(), ":STORe:START"), 0);
    EXPECT_EQ(std::count(history.begin(), history.end(), ":STORe:WAVE:U1"), 0);
}

TEST(OnlineRecording, ADeviceThatCannotConnectIsReportedAndNothingIsSent)
{
    // No simulator listens where this device looks.
    Bench bench({"--elements", "9"});
    ASSERT_TRUE(bench.device.Create(&bench.info));
    COnlineAnalystControl control;
    control.Init(&bench.device, bench.device.Cache(), -1);
    std::wstring error;
    EXPECT_FALSE(control.StartStorage(L"/tmp", error));
    EXPECT_EQ(error, L"设备连接失败");
}

TEST(OnlineRecording, FetchesTheRecordingsFilesOverFtpSavesCopiesAndDeletesOnlyWhatItFetched)
{
    TempFolder store, base, chosen;
    const fs::path local = base.path / "data";
    fs::create_directories(local);
    Write(local / "notes.txt", "the tester's own file");
    Write(store.path / "20200101000000_0001.qwd", "an earlier run");
    Bench bench(
        {"--model", "QW750", "--samples", "8", "--update-ms", "20", "--store-dir", store.path.string()});
    ASSERT_TRUE(bench.Connect());
    FtpPeer peer(store.path);
    ASSERT_GT(peer.port(), 0);
    Progress progress;
    {
        COnlineAnalystControl control;
        control.Init(&bench.device, bench.device.Cache(), 3);
        std::wstring error;
        ASSERT_TRUE(control.StartStorage(local.wstring(), error)) << Narrow(error);
        // Five updates go by while the instrument stores.
        for (int i = 0; i < 5; ++i)
            bench.Ask(":SYSTem:QWDAta:HDR?");
        ASSERT_TRUE(control.SetProgressCallback(progress.Callback()));
        EXPECT_FALSE(control.SetProgressCallback(nullptr));
        ASSERT_TRUE(control.StopAndDownload(error)) << Narrow(error);
        EXPECT_EQ(error, L"");
        const std::string run = Narrow(control.StorageStem()) + "_0001.qwd";
        ASSERT_EQ(control.LocalFiles(), std::vector<std::wstring>{(local / run).wstring()});
        EXPECT_EQ(Read(local / run), Read(store.path / run));
        EXPECT_GT(Read(local / run).size(), 448u);
        // The progress only grows and ends at the whole, whichever thread reported last.
        const std::vector<double> values = progress.Values();
        ASSERT_FALSE(values.empty());
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << ::testing::PrintToString(values);
        EXPECT_EQ(values.back(), 1.0);

        // Copies under the chosen base name, never over a file that is there.
        ASSERT_TRUE(control.SaveData(chosen.path.wstring(), L"test"));
        EXPECT_TRUE(control.WaitSave());
        EXPECT_EQ(Read(chosen.path / "test_0001.qwd"), Read(store.path / run));
        ASSERT_TRUE(control.SaveData(chosen.path.wstring(), L"test"));
        EXPECT_FALSE(control.WaitSave());
        EXPECT_EQ(bench.Boxes(), (std::vector<std::wstring>{L"保存数据成功", L"保存数据失败"}));
        EXPECT_EQ(Names(chosen.path), std::set<std::string>{"test_0001.qwd"});
    }
    // The control's downloads went with it; the tester's file and the instrument's files stay.
    EXPECT_EQ(Names(local), std::set<std::string>{"notes.txt"});
    EXPECT_EQ(Names(store.path).size(), 2u);
}

TEST(OnlineRecording, AListingNameThatIsNoPlainFileNameIsRefusedAndNothingOutsideTheDataFolderIsTouched)
{
    TempFolder store, base;
    const fs::path local = base.path / "data";
    fs::create_directories(local);
    Bench bench({"--model", "QW750", "--samples", "8", "--update-ms", "20"});
    ASSERT_TRUE(bench.Connect());
    FtpPeer peer(store.path);
    COnlineAnalystControl control;
    control.Init(&bench.device, bench.device.Cache(), -1);
    std::wstring error;
    ASSERT_TRUE(control.StartStorage(local.wstring(), error)) << Narrow(error);
    const std::string n = Narrow(control.StorageStem());
    // A file of the tester's beside the data folder, which a name going up would reach.
    Write(base.path / (n + "_0001.qwd"), "the tester's");
    Write(store.path / (n + "_0002.qwd"), "inside");
    Write(store.path / ".listing", "type=file;modify=20261219080509;size=6; ../" + n +
                                       "_0001.qwd\r\ntype=file;modify=20261219080509;size=6; a/b\r\n"
                                       "type=file;modify=20261219080509;size=6; " +
                                       n + "_0002.qwd\r\n");
    ASSERT_TRUE(control.StopAndDownload(error));
    EXPECT_NE(error.find(L"../" + control.StorageStem() + L"_0001.qwd"), std::wstring::npos) << Narrow(error);
    EXPECT_NE(error.find(L"a/b"), std::wstring::npos);
    EXPECT_EQ(control.RemoteNames(), std::vector<std::wstring>{control.StorageStem() + L"_0002.qwd"});
    EXPECT_EQ(Read(local / (n + "_0002.qwd")), "inside");
    std::wstring again;
    // A new set-up deletes the last download, and only that.
    ASSERT_TRUE(control.StartStorage(local.wstring(), again));
    EXPECT_EQ(Names(base.path), (std::set<std::string>{"data", n + "_0001.qwd"}));
    EXPECT_EQ(Read(base.path / (n + "_0001.qwd")), "the tester's");
    control.StopAndResetStorage();
}

TEST(OnlineRecording, AFileThatFailsWaitsInTheRetryListAndTheProgressStaysBelowTheWhole)
{
    TempFolder store, local;
    Bench bench({"--model", "QW750", "--samples", "8", "--update-ms", "20"});
    ASSERT_TRUE(bench.Connect());
    FtpPeer peer(store.path);
    COnlineAnalystControl control;
    control.Init(&bench.device, bench.device.Cache(), -1);
    std::wstring error;
    ASSERT_TRUE(control.StartStorage(local.path.wstring(), error)) << Narrow(error);
    const std::string n = Narrow(control.StorageStem());
    std::string listing;
    for (int k = 1; k <= 3; ++k) {
        const std::string name = n + "_000" + std::to_string(k) + ".qwd";
        Write(store.path / name, "file " + std::to_string(k));
        listing += "type=file;modify=20261219080509;size=6; " + name + "\r\n";
    }
    // The instrument drops the second file's data connection, every time.
    Write(store.path / (n + "_0002.qwd.cut"), "");
    Write(store.path / ".listing", listing);
    Progress progress;
    control.SetProgressCallback(progress.Callback());
    ASSERT_TRUE(control.StopAndDownload(error)) << Narrow(error);
    EXPECT_EQ(control.FailedNames(), std::vector<std::wstring>{control.StorageStem() + L"_0002.qwd"});
    EXPECT_EQ(Read(local.path / (n + "_0001.qwd")), "file 1");
    EXPECT_EQ(Read(local.path / (n + "_0003.qwd")), "file 3");
    // What arrived of the failed file is of no use and is not left behind.
    EXPECT_FALSE(fs::exists(local.path / (n + "_0002.qwd")));
    const std::vector<double> values = progress.Values();
    ASSERT_FALSE(values.empty());
    // The failed transfer is told as -1; the whole ends at two files of three.
    EXPECT_NE(std::find(values.begin(), values.end(), -1.0), values.end())
        << ::testing::PrintToString(values);
    EXPECT_NEAR(values.back(), 2.0 / 3.0, 1e-9);
    std::vector<double> counted;
    for (double v : values) {
        EXPECT_TRUE(v == -1.0 || (v >= 0 && v < 1.0)) << v;
        if (v != -1.0)
            counted.push_back(v);
    }
    EXPECT_TRUE(std::is_sorted(counted.begin(), counted.end())) << ::testing::PrintToString(values);
    control.StopAndResetStorage();
}

TEST(OnlineRecording, ARetryListIsTheDownloadsOwnAndAnEarlierRecordingsFileIsNeitherFetchedNorCounted)
{
    TempFolder store, local;
    Bench bench({"--model", "QW750", "--samples", "8", "--update-ms", "20"});
    ASSERT_TRUE(bench.Connect());
    FtpPeer peer(store.path);
    auto files = [&](const std::string& stem) {
        for (int k = 1; k <= 2; ++k)
            Write(store.path / (stem + "_000" + std::to_string(k) + ".qwd"),
                  stem + " file " + std::to_string(k));
    };
    std::optional<COnlineAnalystControl> control(std::in_place);
    control->Init(&bench.device, bench.device.Cache(), -1);
    std::wstring error;
    ASSERT_TRUE(control->StartStorage(local.path.wstring(), error)) << Narrow(error);
    const std::string first = Narrow(control->StorageStem());
    files(first);
    // The first recording's second file cannot be fetched this time.
    Write(store.path / (first + "_0002.qwd.cut"), "");
    ASSERT_TRUE(control->StopAndDownload(error)) << Narrow(error);
    ASSERT_EQ(control->FailedNames(), std::vector<std::wstring>{Wide(first) + L"_0002.qwd"});
    fs::remove(store.path / (first + "_0002.qwd.cut"));

    // The next recording, under a stem of its own (the stem counts seconds).
    std::string second = first;
    for (int tries = 0; tries < 100 && second == first; ++tries) {
        ASSERT_TRUE(control->StartStorage(local.path.wstring(), error)) << Narrow(error);
        second = Narrow(control->StorageStem());
    }
    ASSERT_NE(second, first);
    files(second);
    Progress progress;
    control->SetProgressCallback(progress.Callback());
    ASSERT_TRUE(control->StopAndDownload(error)) << Narrow(error);
    EXPECT_EQ(control->RemoteNames(),
              (std::vector<std::wstring>{Wide(second) + L"_0001.qwd", Wide(second) + L"_0002.qwd"}));
    EXPECT_EQ(control->FailedNames(), std::vector<std::wstring>{});
    // One file of two, then both: the earlier recording's file adds nothing.
    EXPECT_EQ(progress.Values(), (std::vector<double>{0.5, 1.0}));
    EXPECT_EQ(Names(local.path), (std::set<std::string>{second + "_0001.qwd", second + "_0002.qwd"}));
    control->StopAndResetStorage();
    control.reset();
    // What the control fetched went with it.
    EXPECT_EQ(Names(local.path), std::set<std::string>{});
}

namespace {

// Waits (at most `limit`) until the folder holds a file; inotify tells each change.
bool WaitForAFile(const fs::path& folder, std::chrono::milliseconds limit)
{
    const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0 || ::inotify_add_watch(fd, folder.c_str(), IN_CREATE | IN_MODIFY | IN_MOVED_TO) < 0)
        return false;
    const auto end = std::chrono::steady_clock::now() + limit;
    bool found = false;
    while (!(found = !Names(folder).empty())) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) > 0) {
            char events[4096];
            while (::read(fd, events, sizeof events) > 0) {
            }
        }
    }
    ::close(fd);
    return found;
}

} // namespace

TEST(OnlineRecording, TheInstrumentStoresAsTheRecordingGoesWhileNobodyAsksForItsUpdates)
{
    // A long recording laid out only at the stop would keep the instrument busy past the download's
    // listing, which would then miss the recording's later files.
    TempFolder store, local;
    Bench bench(
        {"--model", "QW750", "--samples", "8", "--update-ms", "20", "--store-dir", store.path.string()});
    ASSERT_TRUE(bench.Connect());
    COnlineAnalystControl control;
    control.Init(&bench.device, bench.device.Cache(), -1);
    std::wstring error;
    ASSERT_TRUE(control.StartStorage(local.path.wstring(), error)) << Narrow(error);
    EXPECT_TRUE(WaitForAFile(store.path, std::chrono::seconds(5)));
    control.StopAndResetStorage();
}
