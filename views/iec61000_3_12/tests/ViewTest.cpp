// The 3-12 view without an instrument (offscreen): saved tests reopened from the history and judged, damaged
// files refused with the shown test kept, and the comparison of three saved tests; screenshots into the
// build folder.
#include "views/iec61000_3_12/IECOvertonia.h"
#include "views/iec61000_3_12/SettingsPages.h"

#include "app/shell/sdk/CommandUpdate.h"
#include "base/MemBuffer.h"
#include "base/records/QwDataEx.h"
#include "compat/ui/ReportControl.h"
#include "compat/winmsg/WinMsg.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "tests/support/OffscreenQt.h"
#include "views/Overtonia/RealTimeView.h"
#include "views/kit/harmonic/Dialogs.h"
#include "views/kit/harmonic/tests/OneUnitDevice.h"
#include "views/kit/harmonic/tests/ViewAnswers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace fs = std::filesystem;
namespace wm = compat::winmsg;
using namespace iec312;

namespace {

const auto* const kQt =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<wm::QtMessageLayer>("Iec61000_3_12ViewTests"));

// A one-unit analyser record: U1 = 230 V, I1 = 20 A, order 5 at the given current, 4600 W.
QW_DATA_EX Record(double fifth)
{
    QwDataExShape shape;
    shape.elements = 1;
    shape.iec = true;
    shape.iec_subgroups = 41;
    shape.iec_spectra = 410;
    auto ex = QW_DATA_EX::Create(shape);
    std::vector<QwIecHarmonic> h(41);
    h[1] = {230, 20, 100, 100};
    h[5] = {0, fifth, 0, fifth / 20 * 100};
    std::vector<QwIecPowerSpec> lines(410);
    lines[10].p = 4600;
    lines[10].s = 4600;
    ex->set(qwdataex::iec_hrm_subgroup, 0, std::span<const QwIecHarmonic>(h));
    ex->set(qwdataex::iec_pwr_spec, 0, std::span<const QwIecPowerSpec>(lines));
    QwIecHrmState state;
    state.i_thd = fifth / 20 * 100;
    ex->set(qwdataex::iec_hrm_state, 0, state);
    ex->set(qwdataex::iec_inter_hrm_state, 0, QwIecInterHrmState{});
    return std::move(*ex);
}

constexpr std::array<int32_t, 7> kUnit1{1, 0, 0, 0, 0, 0, 0};

// A saved 20-second test of 80 frames in the test folder, evaluated as the view does.
std::string StoreTest(const std::string& name, double fifth, int64_t start)
{
    fs::create_directories(TestFolder());
    CHarmonicTestFile record;
    const QW_DATA_EX ex = Record(fifth);
    for (int f = 0; f < 80; ++f)
        EXPECT_TRUE(record.AppendLiveFrame(1, ex, kUnit1));
    TestSettings s;
    s.instrument.SetModelName("QW760");
    s.instrument.unitFlags = kUnit1;
    s.standard.durationS = 20;
    s.standard.testTimeMs = 20000;
    s.standard.startTime = start;
    Evaluators e;
    e[0].Evaluate(record.Frames(), 0, &s);
    const std::string path = TestFolder() + name;
    EXPECT_EQ(record.Write(s, path, e), 0);
    return path;
}

using Answers = overtoniatest::ViewAnswers;
using LiveAnswers = overtoniatest::StartAnswers;
using overtoniatest::ServeUntil;

// A history view in a window with a saved test opened; the message boxes and tips it raised are answered.
struct Reopened {
    explicit Reopened(const std::string& path)
    {
        window.resize(1280, 800);
        view.Create(&window);
        window.show();
        view.LoadTestFile(path);
    }
    Answers answers;
    QWidget window;
    CIECOvertonia view{ViewMode::history};
};

void Shoot(QWidget& window, const char* name)
{
    window.grab().save(QString::fromUtf8(IEC312_SHOTS) + "/" + name);
}

std::string Cell(compat::ui::ReportControl* table, int row, int column)
{
    compat::ui::ReportRecord* r = table->GetRecord(row);
    return r && r->GetItem(column) ? r->GetItem(column)->GetCaption().toStdString() : std::string();
}

} // namespace

// The history view opens on its list of saved tests: one row per file of the test folder in the folder's
// order (not by start time), with its start time, duration and limit table, every column one share.
TEST(Iec312View, TheHistoryListsTheSavedTestsInTheFoldersOrder)
{
    fs::remove_all(TestFolder());
    StoreTest("b.ihd_3_12", 1.0, 1700000000);
    StoreTest("a.ihd_3_12", 1.0, 1700000600);
    Answers answers;
    QWidget window;
    window.resize(1280, 800);
    CIECOvertonia view{ViewMode::history};
    view.Create(&window);
    window.show();
    QApplication::processEvents();
    auto* list = window.findChild<QWidget*>(QStringLiteral("8020"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    auto* report = list->findChild<compat::ui::ReportControl*>(QStringLiteral("8044"));
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(report->topLevelItemCount(), 2);
    EXPECT_EQ(report->topLevelItem(0)->text(0), QStringLiteral("a.ihd_3_12"));
    EXPECT_EQ(report->topLevelItem(1)->text(0), QStringLiteral("b.ihd_3_12"));
    EXPECT_EQ(report->topLevelItem(0)->text(2), QStringLiteral("00:00:20:000"));
    EXPECT_EQ(report->columnWidth(0), report->columnWidth(4));
    EXPECT_NE(list->findChild<QWidget*>(QStringLiteral("8043")), nullptr);
    Shoot(window, "iec312-history-list.png");
}

TEST(Iec312View, SavedTestsReopenAndDamagedFilesAreRefusedWithTheShownTestKept)
{
    fs::remove_all(TestFolder());
    const std::string good = StoreTest("good.ihd_3_12", 5.0, 1700000000); // 25 %: fails
    Reopened shown(good);
    auto& [answers, window, view] = shown;
    EXPECT_EQ(answers.tips, std::vector<std::string>{"失败"});
    ASSERT_TRUE(view.Analysed());
    EXPECT_EQ(view.Record().FrameCount(), 80u);
    EXPECT_TRUE(view.GetEvaluators()[0].Failed());
    // Order 5 at 25 % needs Rsce 375, clamped to 350: limit 0.04 x 350 + 10.
    EXPECT_NEAR(view.GetEvaluators()[0].GetLimit(5), 24.0, 1e-9);
    Shoot(window, "iec312-view-table.png");

    std::ifstream in(good, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto damaged = [&](const char* name, auto change) {
        std::vector<char> b = bytes;
        change(b);
        const std::string path = TestFolder() + name;
        std::ofstream(path, std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
        return path;
    };
    const std::string files[] = {
        damaged("slots.ihd_3_12", [](auto& b) { b[2] = 9; }),
        damaged("cut.ihd_3_12", [](auto& b) { b.resize(3000 + 100); }),
        damaged("empty.ihd_3_12", [](auto& b) { std::memset(b.data() + 16, 0, 4); }),
    };
    for (const std::string& path : files) {
        answers.boxes.clear();
        view.LoadTestFile(path);
        EXPECT_EQ(answers.boxes, std::vector<std::string>{"加载数据文件失败: 加载失败"}) << path;
        EXPECT_EQ(view.Record().FrameCount(), 80u) << path;
    }
}

// An evaluation shows the live view at the first frame of the test: the record's U1 230 V, I1 20 A, order 5
// at 5 A (25 %), 4600 W, with the test's rated supply; the option list turns the bars into In/I1.
TEST(Iec312View, TheLiveViewShowsTheFirstFrameOfAReopenedTestInThe312Form)
{
    fs::remove_all(TestFolder());
    Reopened shown(StoreTest("live.ihd_3_12", 5.0, 1700000000));
    auto& [answers, window, view] = shown;
    auto* live =
        dynamic_cast<overtonia::CRealTimeView*>(view.Manager()->GetView(overtonia::view_id::realTime));
    ASSERT_NE(live, nullptr);
    EXPECT_TRUE(live->isVisible());
    EXPECT_EQ(live->FrameNumber().toStdString(), "1");
    EXPECT_EQ(live->TimeText().toStdString(), "00:00:20:000  /  00:00:20");
    compat::ui::ReportControl* orders = live->Harmonics();
    ASSERT_EQ(orders->columnCount(), 6);
    EXPECT_EQ(orders->headerItem()->text(5).toStdString(), "相位角(°)");
    const std::vector<std::string> order1 = {"1",        "20.000000", "230.000000",
                                             "100.0000", "100.0000",  "0.0000"};
    const std::vector<std::string> order5 = {"5", "5.000000", "0.000000", "25.0000", "0.0000", "0.0000"};
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(Cell(orders, 0, c), order1[static_cast<size_t>(c)]) << c;
        EXPECT_EQ(Cell(orders, 4, c), order5[static_cast<size_t>(c)]) << c;
    }
    compat::ui::ReportControl* readings = live->Readings();
    const std::vector<std::array<std::string, 4>> rows = {
        {"分析标准", "IEC61000-3-12", "THC", "0.0000 A"},  {"限值类型", "------", "POHC", "0.0000 A"},
        {"有功功率", "4600.0000 W", "THDV", "0.0000 %"},   {"视在功率", "4600.0000 VA", "PWHD", "0.0000 %"},
        {"畸变因数", "0.0000", "额定线电流", "15.0000 A"}, {"I7/I1", "0.0000 %", "I5/I1", "25.0000 %"},
        {"无功补偿", "0.0000", "设定基波电流", "------"},  {"额定电压", "230 V", "最小短路比", "------"},
        {"系统阻抗", "0.1200 Ω", "电源短路比", "------"},
    };
    for (const auto& row : rows) {
        int r = 0;
        while (r < 12 && Cell(readings, r, 0) != row[0])
            ++r;
        ASSERT_LT(r, 12) << row[0];
        for (int c = 1; c < 4; ++c)
            EXPECT_EQ(Cell(readings, r, c), row[static_cast<size_t>(c)]) << row[0] << " " << c;
    }
    EXPECT_EQ(Cell(readings, 3, 3), "25.0000 %"); // THDC: the record's current THD
    EXPECT_EQ(live->Quantity()->count(), 4);
    live->Quantity()->setCurrentIndex(2);
    emit live->Quantity()->activated(2);
    auto& chart = live->Chart()->GetContent();
    EXPECT_EQ(chart.GetDiagram().GetAxisY().GetTitle().toStdString(), "%");
    EXPECT_DOUBLE_EQ(chart.GetSeries(0).GetPoints().GetAt(4).GetValue(), 25.0);
    Shoot(window, "iec312-view-live.png");
    view.OnCommand(301, nullptr, nullptr);
    EXPECT_TRUE(live->isHidden());
}

TEST(Iec312View, TheComparisonOfThreeSavedTestsShowsTheirDeviations)
{
    fs::remove_all(TestFolder());
    StoreTest("a.ihd_3_12", 2.0, 1700000000);
    StoreTest("b.ihd_3_12", 2.16, 1700000100);
    StoreTest("c.ihd_3_12", 1.84, 1700000200);
    Answers answers;
    QWidget window;
    window.resize(1280, 800);
    CIECOvertonia view(ViewMode::compare);
    view.Create(&window);
    window.show();
    auto* repeat = dynamic_cast<CRepeatView*>(view.Manager()->GetRepeatView());
    ASSERT_NE(repeat, nullptr);
    ASSERT_EQ(repeat->Files()->GetRecordCount(), 3);
    EXPECT_EQ(Cell(repeat->Files(), 0, 0), "a.ihd_3_12");
    EXPECT_EQ(Cell(repeat->Files(), 0, 2), "00:00:20:000");
    EXPECT_EQ(Cell(repeat->Files(), 0, 7), "成功");
    repeat->Tick(0, true);
    repeat->Analyse();
    EXPECT_EQ(answers.boxes, std::vector<std::string>{"对比文件: 请选择2-10个测试文件进行对比分析!"});
    EXPECT_FALSE(repeat->CanExport());
    for (int k = 0; k < 3; ++k)
        repeat->Tick(k, true);
    repeat->Analyse();
    ASSERT_TRUE(repeat->CanExport());
    ASSERT_EQ(repeat->Deviations()->GetRecordCount(), 40);
    EXPECT_EQ(Cell(repeat->Deviations(), 4, 0), "5");
    EXPECT_EQ(Cell(repeat->Deviations(), 4, 1), "2.000000");
    EXPECT_EQ(Cell(repeat->Deviations(), 4, 2), "8.00 %");
    EXPECT_EQ(Cell(repeat->Deviations(), 4, 3), "-8.00 %");
    EXPECT_EQ(Cell(repeat->Deviations(), 0, 2), "0.00 %");
    EXPECT_EQ(Cell(repeat->Deviations(), 8, 2), "------"); // order 9: every average 0
    auto& points = repeat->Chart()->GetContent().GetSeries(0).GetPoints();
    ASSERT_EQ(points.GetCount(), 2); // orders 1 and 5 have a mean
    EXPECT_EQ(points.GetAt(1).GetColor(), QColor(255, 0, 0));
    Shoot(window, "iec312-view-compare.png");
}

// The export writes the whole 600-byte record (the suffix added once); the import takes the standard part
// only, so the unit records and the model stay as set (the unit flags follow the instrument page's
// installed units, none here).
TEST(Iec312View, SettingsFilesCarryTheRecordAndTheImportKeepsTheInstrumentPart)
{
    const fs::path folder = fs::temp_directory_path() / ("iec312-cfg-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    CHarmonicTestFile record;
    CSetDlg dialog;
    dialog.SetUp(nullptr, 0, &record);
    TestSettings& live = dialog.Settings();
    live.instrument.SetModelName("QW760");
    live.instrument.unitFlags = {1, 1, 0, 0, 0, 0, 0};
    live.instrument.units[1].currentRange = 50;
    live.standard.impedance = 0.3f;
    live.standard.durationS = 20;
    ASSERT_TRUE(dialog.ExportTo((folder / "a").string()));
    ASSERT_TRUE(dialog.ExportTo((folder / "b.cfg_3_12").string()));
    EXPECT_EQ(fs::file_size(folder / "a.cfg_3_12"), 600u);
    EXPECT_TRUE(fs::exists(folder / "b.cfg_3_12"));
    EXPECT_FALSE(fs::exists(folder / "b.cfg_3_12.cfg_3_12"));

    live.instrument.SetModelName("QW770");
    live.instrument.unitFlags = {0, 0, 1, 0, 0, 0, 0};
    live.instrument.units[1].currentRange = 5;
    live.standard.impedance = 1.0f;
    live.standard.durationS = 150;
    ASSERT_TRUE(dialog.ImportFrom((folder / "a.cfg_3_12").string()));
    EXPECT_EQ(live.standard.impedance, 0.3f);
    EXPECT_EQ(live.standard.durationS, 20);
    EXPECT_EQ(live.instrument.ModelName(), "QW770");
    EXPECT_EQ(live.instrument.units[1].currentRange, 5);
    EXPECT_FALSE(dialog.ImportFrom((folder / "missing.cfg_3_12").string()));
    fs::remove_all(folder);
}

namespace {

// A one-unit QW760 that takes every command and tells the view of a lost link when the test says so.
class LiveDevice final : public overtoniatest::OneUnitDevice {
public:
    bool StartView(const std::wstring&, int, bool) override { return true; }
    bool StopView(const std::wstring&, int) override
    {
        ++stops;
        return true;
    }
    int stops = 0;
};

// A new-test view set up on the device for a one-hour test of unit 1.
struct LiveRun {
    LiveRun()
    {
        window.resize(1280, 800);
        view.Create(&window);
        view.SetSource(&device);
        view.Attach(nullptr, nullptr);
        view.OnCommand(101, nullptr, nullptr);
        view.LiveSettings().instrument.unitFlags = kUnit1;
        view.LiveSettings().standard.durationS = 3600;
    }
    LiveAnswers answers;
    LiveDevice device;
    QWidget window;
    CIECOvertonia view{ViewMode::newTest};
};

} // namespace

TEST(Iec312Run, ALinkLostAfterThePreparationJudgesTheTimeRecordedAfterIt)
{
    LiveRun run;
    const QW_DATA_EX ex = Record(1.0);
    std::atomic<bool> stop{false};
    std::thread feeder([&] {
        while (!stop) {
            run.view.OnData(nullptr, nullptr, &ex, 0, 0, 0);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    run.view.OnCommand(102, nullptr, nullptr); // returns when the preparation has ended
    ASSERT_TRUE(ServeUntil([&] { return run.view.Record().FrameCount() >= 8; }));
    run.device.disconnected(nullptr);
    const bool judged = ServeUntil([&] { return run.answers.tips.size() == 1; });
    stop = true;
    feeder.join();
    ASSERT_TRUE(judged);
    EXPECT_EQ(run.answers.boxes, std::vector<std::string>{"IEC61000-3-2分析: 网络已断开,是否分析当前数据？"});
    // The duration the reports and the file list show is the recorded time, one frame per 250 ms: the
    // 10-second preparation is not part of it.
    const int frames = static_cast<int>(run.view.Record().FrameCount());
    ASSERT_GT(frames, 0);
    EXPECT_EQ(run.view.LiveSettings().standard.testTimeMs, frames * 250);
}

TEST(Iec312Run, APreparationWithoutUpdatesEndsWithAMessage)
{
    LiveRun run;
    // No update comes: the preparation ends by itself (a guard cancels it after 30 s, so that one that
    // waits for good fails here rather than hanging).
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (auto* prep = dynamic_cast<overtonia::COrvixTestIECHarmonic*>(QApplication::activeModalWidget()))
            prep->reject();
    });
    guard.start(30000);
    run.view.OnCommand(102, nullptr, nullptr);
    EXPECT_TRUE(guard.isActive()) << "the guard ended the preparation";
    EXPECT_EQ(run.answers.boxes, std::vector<std::string>{"开始失败: 分析仪没有发来测量数据，测试未开始！"});
    EXPECT_FALSE(run.view.Running());
    EXPECT_EQ(run.device.stops, 1);
}
