// The harmonic test view without an instrument: a stored class A test reopened from the history list,
// judged and shown in the limit table and the average chart (against limits worked by hand from the shipped
// table), damaged files, the save name that would leave the test folder, the ribbon of the history mode.
#include "views/Overtonia/OvertoniaView.h"
#include "views/Overtonia/ResultViews.h"
#include "views/kit/harmonic/Dialogs.h"
#include "views/kit/harmonic/FileBrowser.h"
#include "views/kit/harmonic/tests/ViewAnswers.h"

#include "app/sdk/DisplayHostTable.h"
#include "app/shell/sdk/CommandUpdate.h"
#include "app/shell/services/TinyXMLConfiger.h"
#include "base/records/QwDataEx.h"
#include "compat/winmsg/WinMsg.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
namespace wm = compat::winmsg;
using namespace overtonia;

namespace {

const auto* const kQt =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<wm::QtMessageLayer>("OvertoniaViewTests"));

// A one-unit analyser record: U1 = 230 V, I1 = 5 A, order 3 at 1.0 A, order 5 at 1.3 A (class A limit
// 1.14 A), order 7 at 4 mA, order 9 at 20 mA (below 0.6 % of I1); P = 1000 W, S = 1100 VA.
QW_DATA_EX Record()
{
    QwDataExShape shape;
    shape.elements = 1;
    shape.iec = true;
    shape.iec_subgroups = 41;
    shape.iec_spectra = 410;
    auto ex = QW_DATA_EX::Create(shape);
    std::vector<QwIecHarmonic> h(41);
    h[1] = {230, 5, 100, 100};
    h[3].i = 1.0;
    h[5].i = 1.3;
    h[7].i = 0.004;
    h[9].i = 0.02;
    std::vector<QwIecPowerSpec> lines(410);
    lines[10].p = 1000;
    lines[10].s = 1100;
    lines[10].q = 458;
    ex->set(qwdataex::iec_hrm_subgroup, 0, std::span<const QwIecHarmonic>(h));
    ex->set(qwdataex::iec_pwr_spec, 0, std::span<const QwIecPowerSpec>(lines));
    QwIecHrmState state;
    state.thc = 1.7;
    state.pohc = 0.01;
    ex->set(qwdataex::iec_hrm_state, 0, state);
    return std::move(*ex);
}

constexpr std::array<int32_t, 7> kUnit1{1, 0, 0, 0, 0, 0, 0};

// A stored 20-second class A test of 80 frames, written in the test folder.
std::string StoreTest(const std::string& name)
{
    fs::create_directories(TestFolder());
    CHarmonicTestFile record;
    const QW_DATA_EX ex = Record();
    for (int f = 0; f < 80; ++f)
        record.AddFrame(1, ex, kUnit1);
    HarmonicTestSettings s;
    s.SetModelName("QW760");
    s.unitFlags = kUnit1;
    s.standard.testTime = 20;
    s.standard.durationMs = 20000;
    s.standard.startTime = 1700000000;
    // Judged as a saved test is (the view judges it again when it opens it): the writer takes no test
    // without its evaluation.
    Evaluators judged;
    judged.push_back(CreateQueryLimits(0));
    judged.back()->Evaluate(record.Frames(), 0, s.standard.durationMs);
    const std::string path = TestFolder() + name;
    EXPECT_EQ(record.Write(s, path, judged), 0);
    return path;
}

using Answers = overtoniatest::ViewAnswers;
using RunAnswers = overtoniatest::StartAnswers;
using overtoniatest::ServeUntil;

struct Host {
    Host()
        : folder(fs::temp_directory_path() / ("overtonia-view-" + std::to_string(::getpid()))),
          current((fs::create_directories(folder), (folder / "current.xml").string())),
          defaults(OVERTONIA_DEFAULT_DISPLAY)
    {
        table.currentSettings = &current;
        table.defaultSettings = &defaults;
        window.resize(1280, 800);
    }
    fs::path folder;
    TinyXMLConfiger current;
    TinyXMLConfiger defaults;
    DisplayHostTable table;
    QWidget window;
};

void Shoot(QWidget& window, const char* name)
{
    window.grab().save(QString::fromUtf8(OVERTONIA_SHOTS) + "/" + name);
}

// The lines a command that reads a document back prints, trimmed; the command must end well.
std::vector<std::string> ReadBack(const std::string& command)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::vector<std::string> lines;
    if (!pipe)
        return lines;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe))
        lines.push_back(QString::fromUtf8(line).trimmed().toStdString());
    EXPECT_EQ(::pclose(pipe), 0);
    return lines;
}

struct Bars final : IToolbarCallback {
    QAction* FindControl(int id) override
    {
        auto& a = actions[id];
        if (!a)
            a = std::make_unique<QAction>();
        return a.get();
    }
    QWidget* FindGroup(int) override { return nullptr; }
    bool BindControl(int, Callback) override { return false; }
    void ShowGroup(int id, bool visible) override { groups[id] = visible; }
    std::map<int, std::unique_ptr<QAction>> actions;
    std::map<int, bool> groups;
};

// The commands an analysed test offers: the result views (301..308), the report (401) and the save (402).
void ExpectResultCommands(COrvixOvertonia& view, bool enabled)
{
    for (int id : {301, 308, 401, 402}) {
        shell::CommandUpdate u;
        u.id = id;
        view.OnUpdate(&u, nullptr);
        EXPECT_EQ(u.enabled, enabled) << id;
    }
}

} // namespace

TEST(View, AStoredTestReopenedFromTheHistoryIsJudgedAndShownInTheTable)
{
    fs::remove_all(TestFolder());
    StoreTest("20261219_220000.ihd_3_2");
    Answers answers;
    Host host;
    COrvixOvertonia view(ViewMode::history);
    view.Create(&host.window);
    ASSERT_EQ(view.Attach(&host.table, nullptr), 1);
    host.window.show();
    ASSERT_NE(view.Browser(), nullptr);
    ASSERT_EQ(view.Browser()->Report()->GetRecordCount(), 1);
    const auto* row = view.Browser()->Report()->GetRecord(0);
    EXPECT_EQ(row->text(0).toStdString(), "20261219_220000.ihd_3_2");
    EXPECT_EQ(row->text(2).toStdString(), "00:00:20:000");
    EXPECT_EQ(row->text(3).toStdString(), "A类设备");
    Shoot(host.window, "overtonia-history-list.png");

    view.Browser()->Analyse(0);
    EXPECT_EQ(answers.tips, std::vector<std::string>{"失败"});
    EXPECT_TRUE(view.Analysed());
    ASSERT_EQ(view.GetEvaluators().size(), 1u);
    // An analysis shows the readings of its frames; the table is one toggle away.
    ASSERT_NE(view.Manager()->GetView(view_id::realTime), nullptr);
    EXPECT_EQ(view.Manager()->ShownViews(),
              std::vector<CBaseChart*>{view.Manager()->GetView(view_id::realTime)});
    view.OnCommand(301, nullptr, nullptr);
    view.OnCommand(302, nullptr, nullptr);
    auto* table = dynamic_cast<CTableView*>(view.Manager()->GetView(view_id::table));
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(table->isHidden());
    ASSERT_EQ(table->Table()->GetRecordCount(), 1);
    const auto* unit = table->Table()->GetRecord(0);
    EXPECT_EQ(unit->text(0).toStdString(), "单元1");
    ASSERT_EQ(unit->childCount(), 39);
    // Limits worked from the shipped table: order 3 2.30 A, order 5 1.14 A, order 8 1.84 / 8, order 21
    // 2.25 / 21; limit 2 is 1.5 times limit 1.
    using Row = std::vector<std::string>;
    const std::map<int, Row> expected = {
        {3, {"3", "2.30000000", "3.45000000", "1.00000000", "是", "是", "1.00000000", "是", "成功"}},
        {5, {"5", "1.14000000", "1.71000000", "1.30000000", "否", "是", "1.30000000", "是", "失败"}},
        {7, {"7", "0.77000000", "1.15500000", "0.00400000", "是", "是", "0.00400000", "是", "不可用"}},
        {8, {"8", "0.23000000", "0.34500000", "0.00000000", "是", "是", "0.00000000", "是", "不可用"}},
        {9, {"9", "0.40000000", "0.60000000", "0.02000000", "是", "是", "0.02000000", "是", "不可用"}},
        {21, {"21", "0.10714286", "0.16071429", "0.00000000", "是", "是", "0.00000000", "是", "不可用"}},
    };
    for (const auto& [n, texts] : expected) {
        const QTreeWidgetItem* child = unit->child(n - 2);
        Row got;
        for (int c = 0; c < 9; ++c)
            got.push_back(child->text(c).toStdString());
        EXPECT_EQ(got, texts) << "order " << n;
    }
    Shoot(host.window, "overtonia-table.png");

    // The average chart beside the table: order 5 red, order 7 blue, order 3 in the series colour.
    view.OnCommand(303, nullptr, nullptr);
    auto* average = dynamic_cast<COrderChart*>(view.Manager()->GetView(view_id::average));
    ASSERT_NE(average, nullptr);
    EXPECT_EQ(view.Manager()->ShownViews().size(), 2u);
    QApplication::processEvents();
    const auto& points = average->Chart()->GetContent().GetSeries(0).GetPoints();
    ASSERT_EQ(points.GetCount(), 39);
    EXPECT_EQ(points.GetAt(1).GetArgumentValue(), 3);
    EXPECT_NEAR(points.GetAt(3).GetValue(), 1.3, 1e-12);
    EXPECT_EQ(points.GetAt(3).GetColor(), QColor(255, 0, 0));
    EXPECT_EQ(points.GetAt(5).GetColor(), QColor(0, 0, 255));
    EXPECT_FALSE(points.GetAt(1).GetColor().isValid());
    Shoot(host.window, "overtonia-average.png");
    // A drawing puts every order in view, though the chart is narrower than 40 x 25 pixels; the normalised
    // chart keeps its value axis at 0 to 2.
    view.OnCommand(305, nullptr, nullptr);
    auto* normalised = dynamic_cast<COrderChart*>(view.Manager()->GetView(view_id::normalisedMax));
    ASSERT_NE(normalised, nullptr);
    QApplication::processEvents();
    ASSERT_LT(normalised->width(), 1000);
    double x0 = 0, x1 = 0;
    normalised->Chart()->GetContent().GetDiagram().GetAxisX().GetViewRange(x0, x1);
    EXPECT_LE(x0, 2);
    EXPECT_GE(x1, 40);
    auto& y = normalised->Chart()->GetContent().GetDiagram().GetAxisY();
    double lo = 0, hi = 0;
    y.GetRange(lo, hi);
    EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(0.0, 2.0));
    y.GetViewRange(lo, hi);
    EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(0.0, 2.0));

    // History mode: no measurement group, no "保存本次测试".
    Bars bars;
    shell::CommandUpdate update;
    update.id = 302;
    view.OnUpdate(&update, &bars);
    EXPECT_FALSE(bars.groups[1]);
    EXPECT_TRUE(bars.groups[2]);
    EXPECT_FALSE(bars.groups[5]);
    EXPECT_FALSE(bars.actions[402]->isVisible());
    EXPECT_TRUE(update.enabled);
    EXPECT_EQ(update.checked, 1);
}

TEST(View, DamagedFilesSayLoadFailedAndLeaveTheShownTestAsItWas)
{
    fs::remove_all(TestFolder());
    const std::string good = StoreTest("good.ihd_3_2");
    std::ifstream in(good, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 3176u + 80 * 4136);
    Answers answers;
    Host host;
    COrvixOvertonia view(ViewMode::history);
    view.Create(&host.window);
    view.Attach(&host.table, nullptr);
    view.LoadTestFile(good);
    ASSERT_EQ(view.Record().FrameCount(), 80u);
    const std::pair<const char*, std::function<void(std::vector<char>&)>> damage[] = {
        {"magic", [](auto& b) { b[0] = 'X'; }},
        {"units9", [](auto& b) { b[2] = 9; }},
        {"short", [](auto& b) { b.resize(2000); }},
        {"noframe", [](auto& b) { b.resize(3176 + 4000); }},
    };
    for (const auto& [name, change] : damage) {
        std::vector<char> b = bytes;
        change(b);
        const std::string path = (host.folder / (std::string(name) + ".ihd_3_2")).string();
        std::ofstream(path, std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
        answers.boxes.clear();
        view.LoadTestFile(path);
        EXPECT_EQ(answers.boxes, std::vector<std::string>{"加载数据文件失败: 加载失败"}) << name;
        EXPECT_EQ(view.Record().FrameCount(), 80u) << name;
        EXPECT_EQ(view.Record().GetFilePath(), good) << name;
    }
    EXPECT_FALSE(view.GetEvaluators().empty());
}

TEST(View, ASaveNameWithAFolderIsRefusedAndAPlainOneIsSavedInTheTestFolder)
{
    fs::remove_all(TestFolder());
    const std::string stored = StoreTest("first.ihd_3_2");
    Answers answers;
    Host host;
    COrvixOvertonia view(ViewMode::history);
    view.Create(&host.window);
    view.Attach(&host.table, nullptr);
    view.LoadTestFile(stored);
    for (const char* name : {"../outside", "sub/inside", ".."}) {
        answers.boxes.clear();
        answers.saveName = name;
        view.OnCommand(402, nullptr, nullptr);
        ASSERT_EQ(answers.boxes.size(), 1u) << name;
        EXPECT_EQ(answers.boxes[0], "保存文件: 文件名不能包含路径分隔符或“..”！") << name;
    }
    EXPECT_FALSE(fs::exists(fs::path(TestFolder()).parent_path().parent_path() / "outside.ihd_3_2"));
    answers.boxes.clear();
    answers.saveName = "second";
    view.OnCommand(402, nullptr, nullptr);
    const std::string saved = TestFolder() + "second.ihd_3_2";
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_EQ(answers.boxes[0], "保存文件: 保存文件成功！保存路径为:\n" + saved);
    EXPECT_EQ(fs::file_size(saved), 3176u + 80 * 1 * 4136);
    answers.saveName = "third.ihd_3_2";
    view.OnCommand(402, nullptr, nullptr);
    EXPECT_TRUE(fs::exists(TestFolder() + "third.ihd_3_2"));
    CHarmonicTestFile back;
    ASSERT_EQ(back.Read(saved), ReadStatus::ok);
    EXPECT_EQ(back.GetResult(), "失败");
    EXPECT_NEAR(back.Average(0, 5), 1.3, 1e-12);
    EXPECT_DOUBLE_EQ(back.MaxFundamental(0), 5.0);
}

// ---------------------------------------------------------------------------------------------------
// A test run on a device double fed from a thread of its own, as the acquisition thread feeds the view.

#include "views/kit/harmonic/tests/OneUnitDevice.h"

#include <atomic>
#include <thread>

namespace {

class FakeDevice final : public overtoniatest::OneUnitDevice {
public:
    bool StartView(const std::wstring&, int mode, bool) override
    {
        started = mode;
        return true;
    }
    bool StopView(const std::wstring&, int) override
    {
        stopThreads.push_back(std::this_thread::get_id());
        return true;
    }
    int started = -1;
    std::vector<std::thread::id> stopThreads;
};

// Calls OnData from a thread of its own until stopped, one update after the other.
struct Feeder {
    explicit Feeder(COrvixOvertonia& view, std::chrono::microseconds pause = std::chrono::microseconds(500))
        : thread([this, &view, pause] {
              const QW_DATA_EX ex = Record();
              while (!stop) {
                  view.OnData(nullptr, nullptr, &ex, 0, 0, 0);
                  ++updates;
                  std::this_thread::sleep_for(pause);
              }
          })
    {
    }
    ~Feeder()
    {
        stop = true;
        thread.join();
    }
    std::atomic<bool> stop{false};
    std::atomic<int> updates{0};
    std::thread thread;
};

// Serves the window's events until done holds, at most 60 s (the answering timers wake the loop).
// Accepts the start tip too.
// A new test's view in a window on the fake device, set up (101).
class Run : public ::testing::Test {
protected:
    Run()
    {
        view.Create(&host.window);
        view.SetSource(&device);
        view.Attach(&host.table, nullptr);
        view.OnCommand(101, nullptr, nullptr);
    }
    // The test on unit 1 for testTime seconds.
    void OnUnit1(int testTime)
    {
        view.LiveSettings().unitFlags = kUnit1;
        view.LiveSettings().standard.testTime = testTime;
    }

    RunAnswers answers;
    Host host;
    FakeDevice device;
    COrvixOvertonia view{ViewMode::newTest};
};

} // namespace

TEST_F(Run, TheLeadInIsDroppedAndTheTestEndsAfterItsTimeWithTheDeviceStoppedOnTheWindowsThread)
{
    ASSERT_NE(view.SettingsDialog(), nullptr);
    // Without a controller no unit reads as installed: the start refuses, then unit 1 takes part.
    view.OnCommand(102, nullptr, nullptr);
    EXPECT_EQ(answers.boxes, std::vector<std::string>{"开始失败: 请设置输入单元！"});
    view.LiveSettings().unitFlags = kUnit1;
    view.LiveSettings().standard.testTime = 2;
    Feeder feeder(view);
    view.OnCommand(102, nullptr, nullptr); // returns when the lead-in has ended
    EXPECT_EQ(device.started, 12);
    ASSERT_TRUE(ServeUntil([&] { return !answers.tips.empty(); }));
    // 2 s after the 10-second lead-in: the updates at 10250 .. 12000 ms, 8 frames.
    EXPECT_EQ(view.Record().FrameCount(), 8u);
    EXPECT_EQ(view.LiveSettings().standard.durationMs, 2000);
    EXPECT_FALSE(view.Running());
    ASSERT_EQ(device.stopThreads.size(), 1u);
    EXPECT_EQ(device.stopThreads[0], std::this_thread::get_id());
    EXPECT_EQ(answers.tips, std::vector<std::string>{"失败"});
    EXPECT_EQ(view.GetEvaluators()[0]->GetStatus(5), 1);
    // A test that ran its whole time is analysed as one the user stopped: its views, its report and its
    // save are offered.
    EXPECT_TRUE(view.Analysed());
    ExpectResultCommands(view, true);
}

TEST_F(Run, StopAndNetworkLossAnalyseTheFramesSoFar)
{
    OnUnit1(3600);
    {
        Feeder feeder(view);
        view.OnCommand(102, nullptr, nullptr);
        ASSERT_TRUE(ServeUntil([&] { return view.ElapsedMs() >= 15000; }));
        feeder.stop = true;
    }
    ServeUntil([] { return false; }, 200); // the frames posted last reach the window
    const int elapsed = view.ElapsedMs();
    view.OnCommand(103, nullptr, nullptr);
    EXPECT_EQ(view.LiveSettings().standard.durationMs, elapsed - 10000);
    EXPECT_EQ(static_cast<int>(view.Record().FrameCount()), (elapsed - 10000) / 250);
    EXPECT_EQ(answers.tips.size(), 1u);

    // A network loss after the lead-in offers the frames captured so far.
    answers.boxes.clear();
    {
        Feeder feeder(view);
        view.OnCommand(102, nullptr, nullptr);
        ASSERT_TRUE(ServeUntil([&] { return view.ElapsedMs() >= 12000; }));
        device.disconnected(nullptr);
        ASSERT_TRUE(ServeUntil([&] { return answers.tips.size() == 2; }));
    }
    EXPECT_EQ(answers.boxes, std::vector<std::string>{"IEC61000-3-2分析: 网络已断开,是否分析当前数据？"});
    EXPECT_FALSE(view.Running());
    EXPECT_GT(view.Record().FrameCount(), 0u);
}

TEST_F(Run, AStopAmongArrivingUpdatesAnalysesTheFramesTheTestKeeps)
{
    OnUnit1(3600);
    // The device goes on delivering until its stop takes effect, so each stop lands among the updates
    // (an update caught halfway through its capture, and updates still waiting for the window).
    Feeder feeder(view, std::chrono::microseconds(20));
    for (size_t run = 1; run <= 20; ++run) {
        view.OnCommand(102, nullptr, nullptr);
        ASSERT_TRUE(ServeUntil([&] { return view.ElapsedMs() >= 10000 + 250 * 8; }));
        view.OnCommand(103, nullptr, nullptr);
        ASSERT_EQ(answers.tips.size(), run);
        // Nothing is captured after the stop: the file would hold frames the analysis never judged.
        const size_t kept = view.Record().FrameCount();
        EXPECT_EQ(static_cast<int>(kept) * 250, view.LiveSettings().standard.durationMs) << "run " << run;
        // Later updates, and those the window still had queued, change nothing either.
        const int seen = feeder.updates;
        ServeUntil([&] { return feeder.updates >= seen + 20; });
        EXPECT_EQ(view.Record().FrameCount(), kept) << "run " << run;
    }
}

TEST_F(Run, ALeadInWithoutUpdatesEndsWithAMessageAndACancelledStartTipKeepsTheHarmonicMode)
{
    OnUnit1(2);
    // No update comes: the lead-in ends by itself (a guard cancels it after 30 s, so that a lead-in that
    // waits for good fails here rather than hanging).
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (auto* leadIn = dynamic_cast<COrvixTestIECHarmonic*>(QApplication::activeModalWidget()))
            leadIn->reject();
    });
    guard.start(30000);
    view.OnCommand(102, nullptr, nullptr);
    EXPECT_TRUE(guard.isActive()) << "the guard ended the lead-in";
    EXPECT_EQ(answers.boxes, std::vector<std::string>{"开始失败: 分析仪没有发来测量数据，测试未开始！"});
    EXPECT_FALSE(view.Running());
    EXPECT_EQ(view.Record().FrameCount(), 0u);
    EXPECT_EQ(device.stopThreads.size(), 1u);

    // The start tip cancelled: the analyser stays in the harmonic mode it was put in, ready for the next
    // start, and nothing is captured from its updates.
    answers.starter.stop();
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [] {
        if (auto* tip = dynamic_cast<CStartTestTip*>(QApplication::activeModalWidget()))
            tip->reject();
    });
    cancel.start(5);
    device.started = -1;
    view.OnCommand(102, nullptr, nullptr);
    EXPECT_EQ(device.started, 12);
    EXPECT_EQ(device.stopThreads.size(), 1u);
    EXPECT_FALSE(view.Running());
    {
        Feeder feeder(view);
        while (feeder.updates < 20)
            std::this_thread::yield();
    }
    EXPECT_EQ(view.Record().FrameCount(), 0u);
    EXPECT_EQ(answers.boxes.size(), 1u);
}

TEST_F(Run, ALeadInWhoseLoopReturnsLateIsNoStalledLeadIn)
{
    OnUnit1(7);
    Feeder feeder(view, std::chrono::milliseconds(250));
    // A loop nested inside the lead-in's own (a step runner waiting for the result, say) holds the lead-in's
    // loop beyond its end, for the whole test: the updates go on, and the test reaches its verdict.
    bool nested = false;
    QTimer inside;
    inside.setSingleShot(true);
    QObject::connect(&inside, &QTimer::timeout, [&] {
        nested = true;
        ServeUntil([&] { return !answers.tips.empty(); }, 30000);
    });
    inside.start(100);
    view.OnCommand(102, nullptr, nullptr);
    EXPECT_TRUE(nested);
    EXPECT_EQ(answers.boxes, std::vector<std::string>{});
    EXPECT_EQ(answers.tips.size(), 1u);
    EXPECT_EQ(view.LiveSettings().standard.durationMs, 7000);
}

TEST(View, AViewWhoseFrameWentFirstIsReleasedWithoutTouchingIt)
{
    fs::remove_all(TestFolder());
    const std::string stored = StoreTest("one.ihd_3_2");
    Answers answers;
    auto* frame = new QWidget;
    frame->resize(800, 600);
    auto* view = new COrvixOvertonia(ViewMode::history);
    view->Create(frame);
    view->LoadTestFile(stored);
    ASSERT_NE(view->Manager()->GetView(view_id::table), nullptr);
    delete frame; // the frame takes the view's window and the result views with it
    view->Release();
}

TEST(View, TheRibbonShowsEachModesGroups)
{
    struct Case {
        ViewMode mode;
        std::map<int, bool> groups;
    };
    const Case cases[] = {
        {ViewMode::newTest, {{1, true}, {2, false}, {3, true}, {4, true}, {5, false}}},
        {ViewMode::history, {{1, false}, {2, true}, {3, true}, {4, true}, {5, false}}},
        {ViewMode::compare, {{1, false}, {2, false}, {3, false}, {4, false}, {5, true}}},
    };
    Host host;
    for (const Case& c : cases) {
        COrvixOvertonia view(c.mode);
        view.Create(&host.window);
        Bars bars;
        shell::CommandUpdate update;
        update.id = 102;
        view.OnUpdate(&update, &bars);
        EXPECT_EQ(bars.groups, c.groups) << static_cast<int>(c.mode);
        // Before a set-up the start stays disabled; without results the views and the save are.
        EXPECT_FALSE(update.enabled);
        ExpectResultCommands(view, false);
    }
}

// ---------------------------------------------------------------------------------------------------
// The result views' part of the report, written by the document writer and read back by python-docx. The
// table's numbers have four decimals there, one line in each of its nine columns.

#include "report/word_report/Docwright.h"

TEST(Export, TheTableAndAChartWriteThemselvesIntoTheReport)
{
    fs::remove_all(TestFolder());
    const std::string stored = StoreTest("report.ihd_3_2");
    Answers answers;
    Host host;
    COrvixOvertonia view(ViewMode::history);
    view.Create(&host.window);
    view.Attach(&host.table, nullptr);
    view.LoadTestFile(stored);
    const std::string blank = (host.folder / "blank.docx").string(),
                      out = (host.folder / "out.docx").string();
    ASSERT_EQ(
        std::system(("/usr/bin/python3 -c \"import docx; docx.Document().save('" + blank + "')\"").c_str()),
        0);
    report::IReport* report = CreateReportObj(QString::fromStdString(blank).toStdWString());
    ASSERT_NE(report, nullptr);
    view.Manager()->GetView(view_id::table)->ExportTo(report, 0);
    auto* average = view.Manager()->GetView(view_id::average);
    const QRect before = average->geometry();
    average->ExportTo(report, 0);
    EXPECT_EQ(average->geometry(), before);
    report->SaveAsDocument(QString::fromStdString(out).toStdWString());
    DestroyReportObj(report);

    const std::string read =
        "/usr/bin/python3 -c \"import docx; d = docx.Document('" + out +
        "'); t = d.tables[0]; print(len(t.rows), len(t.columns)); "
        "print('|'.join(c.text for c in t.rows[0].cells)); print(t.rows[1].cells[0].text); "
        "print('|'.join(c.text for c in t.rows[5].cells)); print(len(d.inline_shapes))\"";
    const std::vector<std::string> lines = ReadBack(read);
    const std::vector<std::string> expected = {
        "41 9", "谐波次数|限值1|限值2|读数平均值|<限值1|<限值2|读数最大值|<限值2|通过/失败", "单元1",
        "5|1.1400|1.7100|1.3000|否|是|1.3000|是|失败", "1"};
    EXPECT_EQ(lines, expected);
}

// The whole export of a reopened test: the unit's summary from the shipped template, then the average chart
// and the limit table, written by the export job behind its progress dialog.

#include "views/kit/harmonic/ExportProgress.h"
#include "views/Overtonia/SummaryResult.h"

TEST(Export, ATickedUnitsDocumentIsItsSummaryThenTheTickedViews)
{
    fs::remove_all(TestFolder());
    const std::string stored = StoreTest("export.ihd_3_2");
    Answers answers;
    Host host;
    COrvixOvertonia view(ViewMode::history);
    view.Create(&host.window);
    view.Attach(&host.table, nullptr);
    view.LoadTestFile(stored);
    ASSERT_EQ(view.GetEvaluators().size(), 1u);
    CSummaryResult summary(0, host.folder.string(), "20261219000000", OVERTONIA_SUMMARY_TEMPLATE);
    summary.Generate(view.LiveSettings(), ReportCoverInfo{}, view.GetEvaluators()[0].get());
    ASSERT_TRUE(summary.Ready());
    const std::wstring base = CExportProgress::BasePath(
        QString::fromStdString((host.folder / "report.a.docx").string()).toStdWString());
    CExportProgress dialog(
        &host.window, base, {{1, 0, QString::fromStdString(summary.CopyPath()).toStdWString()}},
        {view.Manager()->GetView(view_id::average), view.Manager()->GetView(view_id::table)});
    QObject::connect(&dialog, &QWidget::windowTitleChanged, &dialog, [&dialog](const QString& title) {
        if (title == QStringLiteral("完成"))
            QMetaObject::invokeMethod(&dialog, &QDialog::accept, Qt::QueuedConnection);
    });
    EXPECT_EQ(dialog.StepCount(), 3);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    const std::string out = (host.folder / "report.a_单元1.docx").string();
    ASSERT_EQ(dialog.Written(), std::vector<std::wstring>{QString::fromStdString(out).toStdWString()});

    const std::string read =
        "/usr/bin/python3 -c \"import docx; d = docx.Document('" + out +
        "'); t = d.tables[-1]; print(len(t.rows), len(t.columns)); print(t.rows[1].cells[0].text); "
        "print('|'.join(c.text for c in t.rows[5].cells)); print(len(d.inline_shapes)); "
        "print(sum(1 for x in d.tables for r in x.rows for c in r.cells if c.text == '单元1'))\"";
    const std::vector<std::string> lines = ReadBack(read);
    // The summary's unit cell and the table's unit row both say 单元1; the chart is the one picture.
    const std::vector<std::string> expected = {"41 9", "单元1", "5|1.1400|1.7100|1.3000|否|是|1.3000|是|失败",
                                               "1", "2"};
    EXPECT_EQ(lines, expected);
}
