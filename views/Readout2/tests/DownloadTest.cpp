// The download of a storage run's files over FTP: the names CDownload takes from a listing, downloads from
// the instruments' FTP peer (only the run's files, a cut transfer ending in the failure text with nothing
// left behind, a hostile listing writing nothing outside the folder, no match, no peer, a cancel), and the
// numeric view's whole stop sequence on the simulated QW750 with its storage folder served by the peer.
#include "app/device/CQwInfo.h"
#include "app/device/Qw750Device.h"
#include "app/device/tests/AnalyserBench.h"
#include "base/ProgramFolder.h"
#include "compat/ini/PrivateProfile.h"
#include "data/Qw75DataFilter.h"
#include "data/Qw75MultiFileReader.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/XServer.h"
#include "tests/support/WaitUntil.h"
#include "views/Readout2/MainView.h"
#include "views/Readout2/tests/ViewWindow.h"
#include "views/host/AnalysisProg.h"
#include "views/host/Download.h"
#include "views/host/tests/StoragePeer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>

using namespace readout2;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const auto* const kQt =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("Readout2DownloadTests"));

using storagetest::FtpPeer;
using storagetest::Names;
using storagetest::Read;
using storagetest::TempFolder;
using storagetest::Write;

// Keeps what the download reports and wakes who waits for its end.
class Recorder : public views::IDownloadPrecent {
public:
    void OnStart(int total) override
    {
        std::scoped_lock lock(m_lock);
        started = total;
    }
    void OnProgress(int percent) override
    {
        std::scoped_lock lock(m_lock);
        percents.push_back(percent);
        if (percent == 100) {
            ended = true;
            m_wake.notify_all();
        }
    }
    void OnFinish(const std::wstring& text) override
    {
        std::scoped_lock lock(m_lock);
        failure = text;
        ended = true;
        m_wake.notify_all();
    }
    bool WaitEnd(std::chrono::seconds limit = 60s)
    {
        std::unique_lock lock(m_lock);
        return m_wake.wait_for(lock, limit, [this] { return ended; });
    }
    int started = 0;
    std::vector<int> percents;
    std::wstring failure;
    bool ended = false;

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
};

// One download of storage name n's files into local, run to its end and reported to recorder.
void Fetch(IDevice& device, Recorder& recorder, const fs::path& local, const std::string& n)
{
    views::CDownload download(&device);
    download.SetProgressTarget(&recorder);
    download.Start(local.wstring() + L"/", std::wstring(n.begin(), n.end()));
    ASSERT_TRUE(recorder.WaitEnd());
    download.Drain();
}

struct Bench : devtest::AnalyserBench<device::Qw750Device> {
    explicit Bench(std::vector<std::string> args = {"--model", "QW750"})
        : AnalyserBench(std::move(args), L"QW750-IP:127.0.0.1", L"QW750")
    {
    }
};

} // namespace

TEST(Download, TakesTheFilesOfTheStorageNameByTheirBaseNameOnly)
{
    const std::wstring n = L"20261219080509";
    const std::pair<std::wstring, const wchar_t*> cases[] = {
        {n + L"_0001.qwd", L"20261219080509_0001.qwd"},
        {n + L"_0002.qwd\r", L"20261219080509_0002.qwd"},
        {n + L"1_0001.qwd", nullptr},          // another storage name that starts with this one
        {L"20261219080508_0001.qwd", nullptr}, // another run
        {n, L"20261219080509"},                // no underscore: the whole name
        {L"../" + n + L"_0003.qwd", L"20261219080509_0003.qwd"},
        {L"a\\..\\" + n + L"_0004.qwd", L"20261219080509_0004.qwd"},
        {n + L"_..", nullptr},
        {L"..", nullptr},
        {L"", nullptr},
    };
    for (const auto& [listed, local] : cases) {
        const auto match = views::CDownload::MatchStoredFile(listed, n);
        EXPECT_EQ(match.has_value(), local != nullptr) << fs::path(listed).string();
        if (match && local) {
            EXPECT_EQ(*match, local);
        }
    }
}

TEST(Download, FetchesTheRunsFilesAndEndsWithTheTextOfWhatWentWrong)
{
    Bench bench;
    ASSERT_TRUE(bench.Connect());
    const std::string n = "20261219080509";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files; // served
        std::set<std::string> arrived;                          // in the local folder afterwards
        std::wstring failure;                                   // empty: finished
    };
    const std::wstring wn(n.begin(), n.end());
    const std::string big(300000, 'q');
    const Case cases[] = {
        {"the run's files",
         {{n + "_0001.qwd", "one"},
          {n + "_0002.qwd", big},
          {n + "1_0001.qwd", "other"},
          {"20261219080508_0001.qwd", "earlier run"}},
         {n + "_0001.qwd", n + "_0002.qwd"},
         L""},
        {"nine files, eight at a time",
         {{n + "_0001.qwd", "1"},
          {n + "_0002.qwd", "2"},
          {n + "_0003.qwd", "3"},
          {n + "_0004.qwd", "4"},
          {n + "_0005.qwd", "5"},
          {n + "_0006.qwd", "6"},
          {n + "_0007.qwd", "7"},
          {n + "_0008.qwd", "8"},
          {n + "_0009.qwd", "9"}},
         {n + "_0001.qwd", n + "_0002.qwd", n + "_0003.qwd", n + "_0004.qwd", n + "_0005.qwd",
          n + "_0006.qwd", n + "_0007.qwd", n + "_0008.qwd", n + "_0009.qwd"},
         L""},
        {"a transfer cut by the peer",
         {{n + "_0001.qwd", "one"}, {n + "_0002.qwd", big}, {n + "_0002.qwd.cut", ""}},
         {},
         L"下载失败: 未能从终端 127.0.0.1 取得文件 /" + wn + L"_0002.qwd,请检测网络连接!"},
        {"no stored file of the run",
         {{"20261219080508_0001.qwd", "earlier run"}},
         {},
         views::CDownload::kNoFileText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder served, local;
        for (const auto& [name, bytes] : c.files)
            Write(served.path / name, bytes);
        FtpPeer peer(served.path);
        ASSERT_GT(peer.port(), 0);
        Recorder recorder;
        {
            views::CDownload download(&bench.device);
            download.SetProgressTarget(&recorder);
            download.Start(local.path.wstring() + L"/", std::wstring(n.begin(), n.end()));
            ASSERT_TRUE(recorder.WaitEnd());
            download.Drain();
        }
        EXPECT_EQ(recorder.failure, c.failure);
        EXPECT_EQ(Names(local.path), c.arrived);
        for (const auto& name : c.arrived)
            EXPECT_EQ(Read(local.path / name), Read(served.path / name)) << name;
        if (c.failure.empty()) {
            EXPECT_EQ(recorder.started, 100);
            ASSERT_FALSE(recorder.percents.empty());
            EXPECT_EQ(recorder.percents.back(), 100);
        }
    }
}

// A run of more than a thousand files: the download reads 100 % only once the last file is in (one file in
// a thousand left over once came to 99.9 % and counted as done).
TEST(Download, EndsOnlyWhenTheLastOfOverAThousandFilesIsIn)
{
    Bench bench;
    ASSERT_TRUE(bench.Connect());
    const std::string n = "20261219080510";
    TempFolder served, local;
    std::set<std::string> all;
    for (int k = 1; k <= 1001; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "_%04d.qwd", k);
        all.insert(n + name);
        Write(served.path / (n + name), std::string(64, 'a' + k % 26));
    }
    FtpPeer peer(served.path);
    ASSERT_GT(peer.port(), 0);
    // What is complete in the folder at the moment the download says it is done.
    struct AtEnd : Recorder {
        fs::path folder;
        std::set<std::string> complete;
        void OnProgress(int percent) override
        {
            if (percent == 100)
                for (const auto& name : Names(folder))
                    if (fs::file_size(folder / name) == 64)
                        complete.insert(name);
            Recorder::OnProgress(percent);
        }
    } recorder;
    recorder.folder = local.path;
    {
        views::CDownload download(&bench.device);
        download.SetProgressTarget(&recorder);
        download.Start(local.path.wstring() + L"/", std::wstring(n.begin(), n.end()));
        ASSERT_TRUE(recorder.WaitEnd(200s));
        download.Drain();
    }
    EXPECT_EQ(recorder.failure, L"");
    EXPECT_EQ(recorder.complete, all);
}

TEST(Download, AHostileListingWritesNothingOutsideTheFolder)
{
    Bench bench;
    ASSERT_TRUE(bench.Connect());
    TempFolder served, base;
    const std::string n = "20261219080509";
    Write(served.path / (n + "_0001.qwd"), "inside");
    // The listing names files up and beside the folder the download writes into.
    Write(served.path / ".listing", "type=file;modify=20261219080509;size=6; ../" + n +
                                        "_0001.qwd\r\ntype=file;modify=20261219080509;size=6; ..\\..\\" + n +
                                        "_0002.qwd\r\ntype=file;modify=20261219080509;size=6; " + n +
                                        "_..\r\n");
    FtpPeer peer(served.path);
    const fs::path local = base.path / "a" / "b";
    fs::create_directories(local);
    Recorder recorder;
    Fetch(bench.device, recorder, local, n);
    for (const auto& name : Names(base.path))
        EXPECT_TRUE(name == "a" || name.rfind("a/b", 0) == 0) << name;
    for (const auto& name : Names(local))
        EXPECT_TRUE(name == n + "_0001.qwd" || name == n + "_0002.qwd") << name;
}

TEST(Download, WithoutAPeerOrOnCancelNothingStays)
{
    Bench bench;
    ASSERT_TRUE(bench.Connect());
    const std::string n = "20261219080509";
    {
        // A port nobody listens on.
        TempFolder served, local;
        {
            FtpPeer gone(served.path);
        }
        Recorder recorder;
        views::CDownload download(&bench.device);
        download.SetProgressTarget(&recorder);
        download.Start(local.path.wstring() + L"/", std::wstring(n.begin(), n.end()));
        ASSERT_TRUE(recorder.WaitEnd());
        EXPECT_EQ(recorder.failure, L"下载失败: 无法登录终端 127.0.0.1 的FTP服务,请检测网络连接!");
    }
    {
        // A slow transfer, cancelled once it has started.
        TempFolder served, local;
        Write(served.path / (n + "_0001.qwd"), std::string(2000000, 'x'));
        FtpPeer peer(served.path, 100000);
        Recorder recorder;
        views::CDownload download(&bench.device);
        download.SetProgressTarget(&recorder);
        download.Start(local.path.wstring() + L"/", std::wstring(n.begin(), n.end()));
        ASSERT_TRUE(support::WaitUntil([&] { return fs::exists(local.path / (n + "_0001.qwd")); }));
        download.Cancel();
        download.Drain();
        EXPECT_EQ(Names(local.path), std::set<std::string>{});
    }
}

// A download into a full folder says which local file could not be written and why, in the suite's
// language, not that the network failed, and leaves nothing behind. The folder is a 64 KiB tmpfs in a mount
// namespace of the test's own: the test runs itself again inside one, where the variable names the folder.
TEST(Download, IntoAFullFolderNamesTheLocalFileAndTheSystemsReason)
{
    const char* full = std::getenv("STORAGE_TEST_FULL_FOLDER");
    if (!full) {
        const std::string unshare = ::geteuid() == 0 ? "unshare -m" : "unshare -rm";
        if (std::system((unshare + " true >/dev/null 2>&1").c_str()) != 0)
            GTEST_SKIP() << "no mount namespace for a small file system";
        TempFolder mountPoint;
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        const std::string command =
            unshare +
            " sh -c 'mount -t tmpfs -o size=64k tmpfs \"$0\" && "
            "STORAGE_TEST_FULL_FOLDER=\"$0\" exec \"$1\" "
            "--gtest_filter=Download.IntoAFullFolderNamesTheLocalFileAndTheSystemsReason' '" +
            mountPoint.path.string() + "' '" + self + "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the download into the full folder failed its checks (above)";
        return;
    }
    Bench bench;
    ASSERT_TRUE(bench.Connect());
    const std::string n = "20261219080511";
    TempFolder served;
    Write(served.path / (n + "_0001.qwd"), std::string(300000, 'q'));
    FtpPeer peer(served.path);
    ASSERT_GT(peer.port(), 0);
    const fs::path local(full);
    Recorder recorder;
    Fetch(bench.device, recorder, local, n);
    EXPECT_EQ(recorder.failure,
              L"下载失败: 无法写入本地文件 " + (local / (n + "_0001.qwd")).wstring() + L" (磁盘空间已满)!");
    EXPECT_EQ(Names(local), std::set<std::string>{});
}

namespace {

using readout2test::View;

using support::PumpUntil;

fs::path Shots()
{
    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    return shots;
}

} // namespace

TEST(Download, TheViewsStopOffersTheRunsFilesAndFetchesThemIntoTheChosenFolder)
{
    TempFolder store, chosen;
    // An earlier run's file beside the one this run stores.
    Write(store.path / "20200101000000_0001.qwd", "an earlier run");
    // The storage takes a while to close the run's files: the download must wait until it has.
    Bench bench({"--model", "QW750", "--samples", "8", "--store-dir", store.path.string(), "--store-close-ms",
                 "400"});
    ASSERT_TRUE(bench.Connect());
    FtpPeer peer(store.path);
    ASSERT_GT(peer.port(), 0);
    storagetest::StopAnswers answers(chosen.path, [&] { return bench.host.Status(); });
    View v(bench.device);
    COrvixNumericView& pane = v.Pane();
    v.Command(COrvixNumericView::kTerminalStorage);
    v.Command(COrvixNumericView::kStart);
    ASSERT_TRUE(pane.StorageStarted());
    const std::wstring name = pane.Storage().GetFileName();
    const std::string run(name.begin(), name.end());
    const std::uint64_t shownAtStart = pane.FramesShown();
    ASSERT_TRUE(PumpUntil([&] { return pane.FramesShown() >= shownAtStart + 6; }));

    // The progress window runs modally inside 停止: keep how it ends and close it.
    std::wstring shown;
    bool closed = false;
    {
        storagetest::ProgressWatch watch;
        watch.started = [](views::CAnalysisProg& dialog) {
            dialog.grab().save(QString::fromStdString((Shots() / "download-running.png").string()));
        };
        watch.ended = [](views::CAnalysisProg& dialog) {
            dialog.grab().save(QString::fromStdString((Shots() / "download-progress.png").string()));
        };
        v.Command(COrvixNumericView::kStop);
        shown = watch.shown;
        closed = watch.closed;
    }
    // While the download is offered the status bar no longer says that the live reading runs.
    EXPECT_FALSE(answers.statusAtQuestion.empty());
    EXPECT_NE(answers.statusAtQuestion, L"设备【QW750-IP:127.0.0.1】正在读取实时数据!");

    EXPECT_FALSE(pane.IsRunning());
    const auto boxes = bench.Boxes();
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), L"是否下载终端数据?"), boxes.end());
    ASSERT_TRUE(closed) << "no progress window ended";
    const fs::path folder = chosen.path / run;
    EXPECT_EQ(shown, L"文件位于" + folder.wstring() + L" 目录下");
    // The run's one file (the frames of a few seconds stay far below the 50 MiB limit), and no other run's.
    EXPECT_EQ(Names(chosen.path), (std::set<std::string>{run, run + "/" + run + "_0001.qwd"}));
    EXPECT_EQ(Read(folder / (run + "_0001.qwd")), Read(store.path / (run + "_0001.qwd")));
    // The downloaded set reads back as one stored update after the other (the updates read while the
    // storage ran: the first of the six shown may have been asked before it started), with the device's
    // seven elements.
    data::QW75_multi_file_reader reader;
    CQwInfo info;
    std::string failure;
    ASSERT_TRUE(reader.LoadFileSet({(folder / (run + "_0001.qwd")).string()}, &info, failure)) << failure;
    EXPECT_GE(reader.GetRecordCount(), 5);
    EXPECT_EQ(info.ElementCount(), 7u);
    int position = 0;
    while (const data::Qw75RecordRef* ref = reader.NextRecord()) {
        EXPECT_EQ(ref->position, ++position);
        EXPECT_FALSE(ref->data.empty());
    }
    EXPECT_EQ(position, reader.GetRecordCount());
    // The record dump reads the downloaded file the same: one row per stored update, positions 1 to the
    // total.
    {
        std::FILE* out = ::popen(
            ("'" QW75_RECORD_DUMP "' '" + (folder / (run + "_0001.qwd")).string() + "'").c_str(), "r");
        ASSERT_NE(out, nullptr);
        std::string text;
        char buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
            text.append(buffer, n);
        const int status = ::pclose(out);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
        std::istringstream lines(text);
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line, "files 1 records " + std::to_string(reader.GetRecordCount()));
        int rows = 0;
        while (std::getline(lines, line)) {
            int at = 0, total = 0;
            ASSERT_EQ(std::sscanf(line.c_str(), "%d\t%d", &at, &total), 2) << line;
            EXPECT_EQ(at, ++rows);
            EXPECT_EQ(total, reader.GetRecordCount());
        }
        EXPECT_EQ(rows, reader.GetRecordCount());
    }

    // Its report rows: Urms, Irms and P of each element, shown in a table
    // (screenshots/download-read-back.png).
    class UrmsIrmsP final : public data::IQw75ItemConfig {
    public:
        int FindCategory(std::string_view name) const override { return name == "Normal" ? 0 : kNoCategory; }
        size_t EntryCount(int, List) const override { return 7; }
        bool EntryShown(int, List list, size_t) const override { return list == List::Channel; }
        size_t ItemCount(int c, List list, size_t) const override
        {
            return c == 0 && list == List::Channel ? 41 : 0;
        }
        bool GetItem(int c, List list, size_t e, size_t item, data::Qw75ConfigItem& out) const override
        {
            if (item >= ItemCount(c, list, e))
                return false;
            out = {item == 2 || item == 3 || item == 20, 0, 0, {}, false, false};
            return true;
        }
        std::span<const int32_t> SelectedOrders() const override { return {}; }
    } config;
    data::CNormalDataFilter filter;
    ASSERT_TRUE(filter.Init(static_cast<unsigned>(reader.GetRecordCount()), &info, &config));
    reader.Rewind();
    int frame = 0;
    while (const data::Qw75RecordRef* ref = reader.NextRecord())
        filter.AddFrame(frame++, ref);
    QTableWidget table(frame, 22);
    QStringList captions{QString::fromUtf8("时间")};
    for (int e = 1; e <= 7; ++e)
        for (const char* item : {"Urms", "Irms", "P"})
            captions << QString("%1%2").arg(item).arg(e);
    table.setHorizontalHeaderLabels(captions);
    for (int r = 0; r < frame; ++r) {
        const auto& row = filter.Rows()[static_cast<size_t>(r)];
        ASSERT_EQ(row.size(), 22u);
        for (int c = 0; c < 22; ++c)
            table.setItem(r, c, new QTableWidgetItem(QString::fromUtf8(row[static_cast<size_t>(c)])));
        // Element 1's Urms near the simulated 230 V.
        EXPECT_NEAR(std::stod(std::string(row[1])), 233.0, 10.0);
    }
    table.resizeColumnsToContents();
    table.resize(1500, 60 + 30 * frame);
    table.grab().save(QString::fromStdString((Shots() / "download-read-back.png").string()));
}
