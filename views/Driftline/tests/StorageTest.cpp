// The trend view's run with the instrument's own storage, on the simulated QW750 whose storage folder the
// instruments' FTP peer serves: 开启终端存储 ticked, 开始 sets the storage up (values and waveforms) and
// starts it while the trends plot, 停止 resets it, ends the live reading and offers the run's files, which
// arrive in the chosen folder's sub-folder of the run's name; with the box unticked nothing is stored and
// nothing is offered.
#include "app/device/Qw750Device.h"
#include "app/device/tests/AnalyserBench.h"
#include "base/ProgramFolder.h"
#include "chart/IWaveRow.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/PumpUntil.h"
#include "views/Driftline/MainView.h"
#include "views/host/tests/StoragePeer.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

using namespace driftline;
namespace fs = std::filesystem;
using storagetest::FtpPeer;
using storagetest::Names;
using storagetest::Read;
using storagetest::TempFolder;

namespace {

// GoogleTest takes ownership of the environment, so nothing here deletes it. The variable exists
// to make the registration run during static initialisation, before the first test creates a
// QWidget.
const auto* const kQt =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("DriftlineStorageTests"));

// The first string is the device name that the status text in the stop test quotes between 【 and
// 】, so the two must change together.
struct Bench : devtest::AnalyserBench<device::Qw750Device> {
    explicit Bench(std::vector<std::string> args)
        : AnalyserBench(std::move(args), L"QW750-IP:127.0.0.1", L"QW750")
    {
    }
};

// The trend view as the host holds it, in a window of its own, given the device as the host gives it.
struct View {
    // The device must outlive the view, which keeps working on it as its source; the tests
    // therefore declare the bench before the View.
    explicit View(IDevice& device)
    {
        host.resize(1400, 900);
        view = new CTrendMainView;
        view->Create(&host);
        host.show();
        device.AddDisplay(static_cast<IAnalysis*>(view));
        view->SetSource(&device);
    }
    // The destructor body runs before the members go, so the view is released while its parent
    // window still exists.
    ~View() { view->Release(); }
    CTrendInvokeView& Pane() { return *dynamic_cast<CTrendInvokeView*>(view->Frame().Pane()); }
    // Calls the handler directly rather than posting an event, so a test can check the pane's
    // state as soon as this returns.
    void Command(int id) { view->OnCommand(id, nullptr, nullptr); }
    QWidget host;
    CTrendMainView* view = nullptr;
};

// The headers of the simulator's history, in order.
std::vector<std::string> Headers(const std::string& history)
{
    // Splits at whitespace, so an empty history gives an empty list and no entry is ever an empty
    // string.
    std::istringstream in(history);
    std::vector<std::string> headers;
    for (std::string h; in >> h;)
        headers.push_back(h);
    return headers;
}

// Samples of trend 1's trace.
int Samples(CTrendInvokeView& pane)
{
    // Without a trace (id -1) or a chart row the answer is 0, which lets the tests poll this
    // before anything is plotted. It reads the first screen's row, so trend 1 has to be on that
    // screen.
    const int id = pane.Engine().Settings().traces[0].traceId;
    chart::IWaveRow* row = pane.Engine().Row(0);
    return id >= 0 && row ? row->GetSampleCount(id) : 0;
}

} // namespace

TEST(TrendViewStorage, StopOffersTheStoredRunAndFetchesItIntoTheChosenFolder)
{
    // The simulator writes into store and the FTP peer serves the same folder, which is how the
    // fetched copy can be compared with its source at the end. Both folders are declared first and
    // so outlive everything that uses them.
    TempFolder store, chosen;
    Bench bench({"--model", "QW750", "--store-dir", store.path.string(), "--store-close-ms", "400"});
    ASSERT_TRUE(bench.Connect());
    FtpPeer peer(store.path);
    ASSERT_GT(peer.port(), 0);
    // Has to be in place before the stop command, because the question comes up while that command
    // is still running.
    storagetest::StopAnswers answers(chosen.path, [&] { return bench.host.Status(); });

    View v(bench.device);
    CTrendInvokeView& pane = v.Pane();
    ASSERT_TRUE(support::PumpUntil([&] { return pane.Engine().Chart(0) != nullptr; })) << "no charts";
    // Trend 1 needs a trace, or Samples would stay at 0.
    pane.Engine().ChangeSetting(0, trend::kEnabled, 1);
    // Drops what connecting and opening the view sent, so the history read below starts with the
    // storage commands.
    bench.Tell(":SIMulator:HISTory:CLEar");
    v.Command(CTrendInvokeView::kStorage);
    ASSERT_TRUE(pane.TerminalStorageWanted());
    v.Command(CTrendInvokeView::kStart);
    ASSERT_TRUE(pane.IsRunning());
    ASSERT_TRUE(pane.StorageStarted())
        << "the storage did not start: "
        << (bench.Boxes().empty() ? std::string()
                                  : QString::fromStdWString(bench.Boxes().back()).toStdString());
    // Taken while the run is on; the sub-folder and the file names expected below are built from
    // it. The narrowing goes character by character, which suits ASCII names only.
    const std::wstring name = pane.Storage().GetFileName();
    const std::string run(name.begin(), name.end());
    // The storage's settings as the instrument received them, in order (queries left out): values and
    // waveforms stored, started last.
    std::vector<std::string> settings;
    // Upper case makes the comparison independent of how the mixed-case mnemonics are written:
    // ":STORe:ITEM?" becomes ":STORE:ITEM?" and is then dropped for its question mark. Headers
    // outside the storage group fail the prefix test.
    for (std::string h : Headers(bench.Ask(":SIMulator:HISTory?"))) {
        std::transform(h.begin(), h.end(), h.begin(), [](unsigned char c) { return std::toupper(c); });
        if (h.rfind(":STORE", 0) == 0 && h.back() != '?')
            settings.push_back(h);
    }
    const std::vector<std::string> expected = {":STORE:RESET",
                                               ":STORE:FILE:LIMIT",
                                               ":STORE:FILE:SIZE",
                                               ":STORE:INTERVAL:FRAME",
                                               ":STORE:FILE:TYPE",
                                               ":STORE:FILE:ANAMING",
                                               ":STORE:FILE:DIRECTORY",
                                               ":STORE:FILE:NAME",
                                               ":STORE:AUTO",
                                               ":STORE:ITEM",
                                               ":STORE:MODE",
                                               ":STORE:SMODE",
                                               ":STORE:NUMERIC:USER:ALL",
                                               ":STORE:NUMERIC:HARMONIC:ALL",
                                               ":STORE:WAVE:ALL",
                                               ":STORE:NUMERIC:NORMAL:ALL",
                                               ":STORE:NUMERIC:MOTOR:ALL",
                                               ":STORE:START"};
    // Comparing whole lists makes an extra, missing or reordered command fail.
    EXPECT_EQ(settings, expected);
    // The list above holds headers without their arguments, so the stored item is asked back from
    // the instrument.
    EXPECT_EQ(bench.Ask(":STORe:ITEM?"), "NWAVE");
    ASSERT_TRUE(support::PumpUntil([&] { return Samples(pane) >= 5; })) << "the trend does not plot";

    // Created before the stop command because the progress window opens and ends within it.
    storagetest::ProgressWatch watch;
    v.Command(CTrendInvokeView::kStop);

    EXPECT_FALSE(pane.IsRunning());
    EXPECT_FALSE(pane.StorageStarted());
    const auto boxes = bench.Boxes();
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), L"是否下载终端数据?"), 1);
    // Shows that the question was really seen; otherwise the inequality below would hold for an
    // empty status too.
    EXPECT_FALSE(answers.statusAtQuestion.empty());
    EXPECT_NE(answers.statusAtQuestion, L"设备【QW750-IP:127.0.0.1】正在读取实时数据!");
    ASSERT_TRUE(watch.closed) << "no progress window ended";
    const fs::path folder = chosen.path / run;
    EXPECT_EQ(watch.shown, L"文件位于" + folder.wstring() + L" 目录下");
    // The set lists the sub-folder as well as the file in it, so any further file or folder fails.
    EXPECT_EQ(Names(chosen.path), (std::set<std::string>{run, run + "/" + run + "_0001.qwd"}));
    // Checked first, since two empty reads would compare equal below.
    EXPECT_FALSE(Read(folder / (run + "_0001.qwd")).empty());
    EXPECT_EQ(Read(folder / (run + "_0001.qwd")), Read(store.path / (run + "_0001.qwd")));
}

TEST(TrendViewStorage, WithoutTerminalStorageTheRunStoresNothingAndStopAsksNothing)
{
    // The simulator still gets a storage folder, so a file stored by mistake would show up in it.
    TempFolder store;
    Bench bench({"--model", "QW750", "--store-dir", store.path.string()});
    ASSERT_TRUE(bench.Connect());
    View v(bench.device);
    CTrendInvokeView& pane = v.Pane();
    ASSERT_TRUE(support::PumpUntil([&] { return pane.Engine().Chart(0) != nullptr; })) << "no charts";
    pane.Engine().ChangeSetting(0, trend::kEnabled, 1);
    v.Command(CTrendInvokeView::kStart);
    ASSERT_TRUE(pane.IsRunning());
    EXPECT_FALSE(pane.StorageStarted());
    // Waits for real samples, so the empty results below come from a run that did plot.
    ASSERT_TRUE(support::PumpUntil([&] { return Samples(pane) >= 3; })) << "the trend does not plot";
    v.Command(CTrendInvokeView::kStop);
    EXPECT_FALSE(pane.IsRunning());
    // Compares every box since the bench was made, so an error message fails this as much as the
    // download question would.
    EXPECT_EQ(bench.Boxes(), std::vector<std::wstring>{});
    EXPECT_EQ(Names(store.path), std::set<std::string>{});
}
