// The plug-in and the accuracy test's view offscreen: the export, the frame block against the simulator's
// blocks, the device's listeners, and the view on a device connected to the simulator (a frame while
// paused, a disconnection while paused, an invalid PEmax, the export of an empty table).

#include "app/device/QwDevice.h"
#include "app/device/tests/AnalyserBench.h"
#include "app/sdk/tests/StubDevice.h"
#include "app/shell/sdk/IToolbar.h"
#include "app/shell/sdk/IView.h"
#include "base/records/QwDataEx.h"
#include "base/records/QwInfo.h"
#include "chart/IWaveRow.h"
#include "base/ProgramFolder.h"
#include "compat/module/Module.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "sim/analyser/Blocks.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/OffscreenQt.h"
#include "views/gridwarden/GridwardenImpl.h"
#include "views/gridwarden/PowerAccuracyTestView.h"
#include "views/gridwarden/TestFactory.h"
#include "views/gridwarden/core/tests/FakeTick.h"
#include "views/gridwarden/tests/PluginOnSim.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QLineEdit>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
namespace wm = compat::winmsg;
using namespace std::chrono_literals;

namespace {

const auto* const kQt =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<wm::QtMessageLayer>("GridwardenPluginTests"));

// Runs the event loop until the condition holds or the limit passes (a failure bound, not a pace).
using support::PumpUntil;

TEST(GridwardenPlugin, ExportGivesTheTestOfItsViewStringAndNothingElse)
{
    std::string error;
    compat::ModuleHandle library = compat::LoadModule("Gridwarden.dll", Utility::GetProgramFolder(), &error);
    ASSERT_TRUE(library) << error;
    auto getInterface =
        compat::GetModuleFunction<GetViewInterfaceFunction>(library, kViewPluginExport, &error);
    ASSERT_TRUE(getInterface) << error;
    EXPECT_EQ(getInterface(L"2", nullptr), 0);

    struct Case {
        const wchar_t* view;
        bool opens;
    };
    for (const Case& c : {Case{L"0", true}, Case{L"2", true}, Case{L"3", true}, Case{L"7", false},
                          Case{L"-1", false}, Case{L"text", true}}) {
        SCOPED_TRACE(QString::fromWCharArray(c.view).toStdString());
        ViewPluginDesc desc{};
        ASSERT_EQ(getInterface(c.view, &desc), 1);
        EXPECT_EQ(std::wstring(desc.name), L"VDE_AR_4105测试");
        EXPECT_EQ(desc.kind, 1);
        EXPECT_NE(desc.toolbar, nullptr);
        EXPECT_EQ(desc.create != nullptr, c.opens);
        EXPECT_EQ(desc.icon != nullptr && !desc.icon->isNull(), c.opens);
    }
    // The ribbon: layout 1900 with its tab, and the strip of 18 pictures (icon numbers 1 to 17).
    ViewPluginDesc any{};
    getInterface(L"0", &any);
    ToolbarInfo info{};
    ASSERT_EQ(any.toolbar(&info), 1);
    ASSERT_NE(info.ribbon, nullptr);
    EXPECT_NE(std::wstring(info.ribbon).find(L"<Tab Caption=\"VDE_AR_4105自动化测试\" Id=\"6\">"),
              std::wstring::npos);
    ASSERT_NE(info.image, nullptr);
    EXPECT_EQ(info.image->width(), 18 * info.image->height());

    // The asymmetry test's icon is its own.
    ViewPluginDesc two{}, zero{};
    getInterface(L"2", &two);
    getInterface(L"0", &zero);
    EXPECT_NE(two.icon, zero.icon);
    EXPECT_NE(two.create, zero.create);

    // Only the export is visible.
    const std::string symbols =
        support::CommandOutput("nm -D --defined-only '" + Utility::GetProgramFolder() +
                               "/Gridwarden.so' | awk '$2 ~ /[A-Z]/ {print $3}'");
    EXPECT_EQ(symbols, "GetInterface\n");
}

// The simulator's extended blocks of a normal-measurement mode: whole, with the group records cut by 48
// bytes each as the instrument sends them, and any other length.
TEST(GridwardenPlugin, FrameBlockTakesWholeBlocksAndGroupRecordsCutBy48BytesOnly)
{
    sim::analyser::BlockSettings whole;
    whole.elements = 4;
    whole.groups = 2;
    whole.channelEnable.assign(4, 1);
    sim::analyser::BlockSettings cut = whole;
    cut.groupRecord = sim::analyser::layout::kGroupRecordShort;
    const std::vector<std::uint8_t> full = sim::analyser::BlockEncoder(whole).extended(1);
    const std::vector<std::uint8_t> shortened = sim::analyser::BlockEncoder(cut).extended(1);
    ASSERT_EQ(full.size(), shortened.size() + 48 * 2);

    SCPI_COMM::QwDataExBlock block(QwDataExCapacities{129, 260, 100001, 4000, 257, 1025}, 4, 2);
    ASSERT_EQ(block.GetSize(1), full.size());
    struct Case {
        const char* name;
        const std::vector<std::uint8_t>* bytes;
        std::uint64_t length;
        std::uint32_t type;
        bool taken;
    };
    const std::vector<std::uint8_t> none;
    const Case cases[] = {
        {"whole", &full, full.size(), 1, true},
        {"group records 48 bytes short", &shortened, shortened.size(), 1, true},
        {"one byte short", &full, full.size() - 1, 1, false},
        {"one group's 48 bytes short", &full, full.size() - 48, 1, false},
        {"no bytes", &none, 0, 1, false},
        {"a type without a layout", &full, full.size(), 127, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gridwarden::CTestViewBase::LoadFrameBlock(block, *c.bytes, c.type, c.length), c.taken);
    }
    EXPECT_TRUE(gridwarden::CTestViewBase::LoadFrameBlock(block, full, 1, full.size()));
    EXPECT_EQ(block.record().size(), full.size());
}

// A device that keeps its listeners, to see which a view leaves behind.
class ListeningDevice final : public sdktest::StubDevice {
public:
    std::string Subscribe(DevEvent event, std::function<void(void*)> listener) override
    {
        std::scoped_lock lock(m_lock);
        const std::string id = std::to_string(++m_next);
        m_listeners[id] = {event, std::move(listener)};
        return id;
    }
    int Unsubscribe(const std::string& id) override
    {
        std::scoped_lock lock(m_lock);
        return m_listeners.erase(id) ? 0 : 1;
    }
    size_t Listeners()
    {
        std::scoped_lock lock(m_lock);
        return m_listeners.size();
    }

private:
    std::mutex m_lock;
    int m_next = 0;
    std::map<std::string, std::pair<DevEvent, std::function<void(void*)>>> m_listeners;
};

TEST(GridwardenPlugin, AViewLeavesNoListenerOnAReplacedDeviceNorWhenItGoes)
{
    ListeningDevice first, second;
    {
        QWidget parent;
        gridwarden::PowerAccuracyTestView view;
        view.Create(&parent);
        view.SetDevice(&first);
        EXPECT_EQ(first.Listeners(), 2u);
        view.SetDevice(&first);
        EXPECT_EQ(first.Listeners(), 2u);
        view.SetDevice(&second);
        EXPECT_EQ(first.Listeners(), 0u);
        EXPECT_EQ(second.Listeners(), 2u);
        view.setParent(nullptr);
    }
    EXPECT_EQ(second.Listeners(), 0u);
}

// The accuracy test's view inside its plug-in object on a QW760 of the simulator, attached as the host
// attaches it; PEmax 10000 set.
struct ViewOnSim : gridwarden::test::PluginOnSim<gridwarden::PowerAccuracyTestView> {
    ViewOnSim() : PluginOnSim(0, {"--elements", "4"}) {}
};

TEST(GridwardenPlugin, APausedTestTakesNoFrameAndADisconnectionStopsIt)
{
    ViewOnSim s;
    ASSERT_TRUE(s.created);
    ASSERT_NE(s.view, nullptr);
    s.Command(1100);
    ASSERT_EQ(s.view->testState(), 1);
    ASSERT_TRUE(PumpUntil([&] { return s.view->framesTaken() >= 3 && s.view->promptCopy().power != 0; }))
        << "frames delivered " << s.counter.frames.load() << ", taken " << s.view->framesTaken() << ", power "
        << s.view->promptCopy().power << ", channels " << s.view->channelCount();

    s.Command(1101);
    ASSERT_EQ(s.view->testState(), 2);
    // What was posted before the pause is handled; then the state stays as it is.
    QCoreApplication::processEvents();
    const int taken = s.view->framesTaken();
    const std::vector<std::uint8_t> before(s.view->dataBlock().record().bytes().begin(),
                                           s.view->dataBlock().record().bytes().end());
    const float minutes = s.view->dataProcess().promptInfo().minutes;
    const int delivered = s.counter.frames.load();
    ASSERT_TRUE(PumpUntil([&] { return s.counter.frames.load() >= delivered + 3; }));
    EXPECT_EQ(s.view->framesTaken(), taken);
    const bytes::Bytes after = s.view->dataBlock().record().bytes();
    EXPECT_TRUE(std::equal(after.begin(), after.end(), before.begin(), before.end()));
    EXPECT_EQ(s.view->dataProcess().promptInfo().minutes, minutes);

    // The instrument goes away while paused: the view hears it and stops.
    s.bench.sim.stop();
    ASSERT_TRUE(PumpUntil([&] { return s.view->testState() == 0; }));
    auto* status = s.view->StatusDialog()->findChild<QLabel*>(QStringLiteral("1020"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QStringLiteral("测试未开始"));
}

// A test stopped and started again takes the instrument's frames again: the device renewing its link at the
// test's new connection does not stop the new run.
TEST(GridwardenPlugin, AStoppedTestStartedAgainTakesFramesAgain)
{
    ViewOnSim s;
    ASSERT_TRUE(s.created);
    ASSERT_NE(s.view, nullptr);
    s.Command(1100);
    ASSERT_EQ(s.view->testState(), 1);
    ASSERT_TRUE(PumpUntil([&] { return s.view->framesTaken() >= 2; }));
    s.Command(1102);
    ASSERT_EQ(s.view->testState(), 0);
    s.Command(1100);
    ASSERT_EQ(s.view->testState(), 1);
    const int taken = s.view->framesTaken();
    ASSERT_TRUE(PumpUntil([&] { return s.view->framesTaken() >= taken + 3; }))
        << "frames delivered " << s.counter.frames.load() << ", taken " << s.view->framesTaken() << ", state "
        << s.view->testState();
    EXPECT_EQ(s.view->testState(), 1);
    s.Command(1102);
}

// An analyser that hands its updates to its displays from a thread of its own, as many as the test gives at
// once, as the acquisition thread does while the window is busy; the records it shows its displays are the
// test's. Connecting and starting a view succeed.
class BurstDevice final : public sdktest::StubDevice {
public:
    explicit BurstDevice(QwInfo info) : m_info(std::move(info)) {}
    bool Connect(const std::wstring&) override { return true; }
    bool StartView(const std::wstring&, int, bool) override { return true; }
    bool StopView(const std::wstring&, int) override { return true; }
    void AddDisplay(IBase* view) override
    {
        IQwDisplay* display = sdk::QueryAs<IQwDisplay>(view, IID_DISPLAY);
        if (!display || !display->Attach(nullptr, &m_info))
            return;
        display->Show(&m_info);
        std::scoped_lock lock(m_lock);
        m_displays.push_back(display);
    }
    void RemoveDisplay(IBase* view) override
    {
        IQwDisplay* display = sdk::QueryAs<IQwDisplay>(view, IID_DISPLAY);
        std::scoped_lock lock(m_lock);
        m_displays.erase(std::remove(m_displays.begin(), m_displays.end(), display), m_displays.end());
    }
    void Deliver(const std::vector<Utility::SmartPtr<QwLiveFrame>>& frames)
    {
        std::thread acquisition([&] {
            for (const auto& frame : frames) {
                std::vector<IQwDisplay*> displays;
                {
                    std::scoped_lock lock(m_lock);
                    displays = m_displays;
                }
                for (IQwDisplay* display : displays)
                    display->OnFrame(frame);
            }
        });
        acquisition.join();
    }

private:
    QwInfo m_info;
    std::mutex m_lock;
    std::vector<IQwDisplay*> m_displays;
};

// Updates of four elements in the normal measuring mode, each with a load (and so a power) of its own.
std::vector<Utility::SmartPtr<QwLiveFrame>> PowerFrames(int count, double firstLoad)
{
    sim::analyser::BlockSettings settings;
    settings.elements = 4;
    settings.groups = 2;
    settings.channelEnable.assign(4, 1);
    sim::analyser::BlockEncoder encoder(settings);
    SCPI_COMM::QwDataExBlock block(QwDataExCapacities{129, 260, 100001, 4000, 257, 1025}, 4, 2);
    std::vector<Utility::SmartPtr<QwLiveFrame>> frames;
    for (int i = 0; i < count; ++i) {
        encoder.setLoad(firstLoad + 0.01 * i);
        if (!block.Load(encoder.extended(1), 1))
            return {};
        QW_DATA_HDR header = QW_DATA_HDR::Create(4);
        header.set(qwdatahdr::current_meas_mode, 1u);
        frames.push_back(QwLiveFrame::Make(std::move(header), QW_DATA(), block.record()));
    }
    return frames;
}

// Wiring group ∑A's power in each frame, read from the frame's own record.
std::vector<double> PowersOf(const std::vector<Utility::SmartPtr<QwLiveFrame>>& frames)
{
    std::vector<double> powers;
    for (const auto& frame : frames)
        powers.push_back(frame->Extended().get(qwdataex::sigma, 0)->sigma_p);
    return powers;
}

// Four elements, the first three wired as three-phase group ∑A (an analyser without a controller reports no
// cards, so the test reads the group).
QwInfo GroupedInfo()
{
    QwInfo info = *QwInfo::Create(4, 2);
    for (std::uint32_t e = 0; e < 4; ++e)
        info.set(qwinfo::wiring, e, e < 3 ? 3 : 0);
    return info;
}

// The accuracy test's view in its plug-in on an analyser that hands over its updates in bursts, faster than
// the window takes them: every update of a burst is judged, once and in the order it came (its power is the
// measured curve's next point), none while the test is paused, and after the resume only those that came
// after it.
TEST(GridwardenPlugin, EveryUpdateOfABurstIsJudgedOnceInTheOrderItCame)
{
    BurstDevice device(GroupedInfo());
    QWidget frame;
    frame.resize(1200, 800);
    auto* plugin =
        static_cast<gridwarden::GridwardenImpl*>(static_cast<IAnalysis*>(new gridwarden::GridwardenImpl(0)));
    plugin->Create(&frame);
    device.AddDisplay(static_cast<IAnalysis*>(plugin));
    plugin->SetSource(&device);
    auto* view = static_cast<gridwarden::PowerAccuracyTestView*>(plugin->CurrentTestView());
    auto* channels = view->StatusDialog()->findChild<QComboBox*>(QStringLiteral("1021"));
    ASSERT_NE(channels, nullptr);
    channels->setCurrentIndex(channels->findText(QStringLiteral("∑A")));
    ASSERT_TRUE(view->StatusDialog()->groupSelected());
    const auto command = [&](int id) {
        shell::Notification notification;
        notification.id = id;
        plugin->OnCommand(id, &notification, nullptr);
    };
    chart::IWaveRow* row = view->WaveView()->Row();
    const int measured = view->WaveView()->Trace(gridwarden::CPowerWaveView::kMeasured);
    const auto curve = [&] {
        std::vector<double> powers;
        for (int i = 0; i < row->GetSampleCount(measured); ++i) {
            double x = 0, y = 0;
            row->GetSample(measured, static_cast<unsigned>(i), &x, &y);
            powers.push_back(y);
        }
        return powers;
    };

    command(1100);
    ASSERT_EQ(view->testState(), 1);
    const auto burst = PowerFrames(40, 0.2);
    ASSERT_EQ(burst.size(), 40u);
    std::vector<double> expected = PowersOf(burst);
    ASSERT_NE(expected.front(), expected.back());
    device.Deliver(burst);
    ASSERT_TRUE(PumpUntil([&] { return curve().size() >= expected.size(); })) << curve().size();
    QCoreApplication::processEvents();
    EXPECT_EQ(curve(), expected);
    EXPECT_EQ(view->framesTaken(), 40);

    command(1101);
    ASSERT_EQ(view->testState(), 2);
    device.Deliver(PowerFrames(3, 0.9));
    QCoreApplication::processEvents();
    command(1100);
    ASSERT_EQ(view->testState(), 1);
    const auto resumed = PowerFrames(5, 0.6);
    for (double power : PowersOf(resumed))
        expected.push_back(power);
    device.Deliver(resumed);
    ASSERT_TRUE(PumpUntil([&] { return curve().size() >= expected.size(); })) << curve().size();
    QCoreApplication::processEvents();
    EXPECT_EQ(curve(), expected);
    EXPECT_EQ(view->framesTaken(), 45);
    command(1102);
    device.RemoveDisplay(static_cast<IAnalysis*>(plugin));
    plugin->Release();
}

// A ribbon that records what a test view does to it: the groups shown or hidden, and the test-control
// group with its caption label.
class RecordingRibbon final : public IToolbarCallback {
public:
    RecordingRibbon() : caption(new QLabel(QStringLiteral("测试控制"), &controlGroup)) {}
    QAction* FindControl(int) override { return nullptr; }
    QWidget* FindGroup(int id) override { return id == 10101 ? &controlGroup : nullptr; }
    bool BindControl(int, Callback) override { return false; }
    void ShowGroup(int groupId, bool visible) override { shown[groupId] = visible; }

    QWidget controlGroup;
    QLabel* caption;
    std::map<int, bool> shown;
};

// What every test view does alike: its ribbon groups follow the active flag, the test-control group takes
// the test's caption, 1100 to 1102 follow the state, and closing a paused test asks first.
TEST(GridwardenPlugin, EveryTestViewKeepsItsGroupsCaptionControlsAndCloseQuestion)
{
    struct Case {
        int index;
        std::vector<int> groups;
        const char* caption;
        const wchar_t* name;
        int status, report, exporting;
    };
    const Case cases[] = {
        {0, {10102}, "有功功率精度测试", L"有功功率精度测试", 1103, 1104, 1105},
        {1, {10103}, "过频测试", L"过频测试", 1116, 1117, 1118},
        {2, {10104}, "三相不平衡度测试", L"三相不平衡测试", 1112, 1113, 1119},
        {3, {10107, 10108}, "特征曲线测试", L"特征曲线测试", 1120, 1121, 1122},
    };
    std::vector<std::wstring> questions;
    int answer = wm::IDNO;
    const wm::Asker previous = wm::SetAsker([&](const wm::Question& q) {
        questions.push_back(q.text);
        return answer;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        QWidget parent;
        std::unique_ptr<gridwarden::CTestViewBase> view = gridwarden::MakeTestView(c.index);
        view->Create(&parent);
        RecordingRibbon ribbon;
        auto enabled = [&](int id) {
            shell::CommandUpdate update;
            update.id = id;
            view->OnUpdateToolbar(&update, &ribbon);
            return update.enabled;
        };
        view->SetActive(1);
        EXPECT_TRUE(enabled(1100));
        EXPECT_FALSE(enabled(1101));
        EXPECT_FALSE(enabled(1102));
        EXPECT_EQ(ribbon.caption->text().toStdString(), c.caption);
        std::map<int, bool> expected;
        for (int g : c.groups)
            expected[g] = true;
        EXPECT_EQ(ribbon.shown, expected);
        view->SetActive(0);
        enabled(1100);
        for (int g : c.groups)
            expected[g] = false;
        EXPECT_EQ(ribbon.shown, expected);

        // The status pane shows first; its command and the result table's swap the top-left cell.
        EXPECT_FALSE(enabled(c.status));
        EXPECT_TRUE(enabled(c.report));
        EXPECT_FALSE(enabled(c.exporting));
        view->OnToolbarCommand(c.report, nullptr, 0);
        EXPECT_TRUE(enabled(c.status));
        EXPECT_FALSE(enabled(c.report));
        EXPECT_TRUE(enabled(c.exporting));
        view->OnToolbarCommand(c.status, nullptr, 0);
        EXPECT_FALSE(enabled(c.status));
        EXPECT_TRUE(enabled(c.report));
        EXPECT_FALSE(enabled(c.exporting));

        // Closing a stopped test asks nothing; a paused one asks, and No keeps it paused.
        questions.clear();
        EXPECT_EQ(view->QueryClose(0, 0), 0);
        EXPECT_TRUE(questions.empty());
        view->OnToolbarCommand(1101, nullptr, 0);
        ASSERT_EQ(view->testState(), 2);
        EXPECT_TRUE(enabled(1100));
        EXPECT_FALSE(enabled(1101));
        EXPECT_TRUE(enabled(1102));
        answer = wm::IDNO;
        EXPECT_EQ(view->QueryClose(0, 0), 2);
        EXPECT_EQ(view->testState(), 2);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0], std::wstring(L"正在进行") + c.name + L",是否关闭视图？");
        // A forced close asks nothing; Yes stops the test.
        EXPECT_EQ(view->QueryClose(1, 0), 0);
        EXPECT_EQ(questions.size(), 1u);
        answer = wm::IDYES;
        EXPECT_EQ(view->QueryClose(0, 0), 0);
        EXPECT_EQ(view->testState(), 0);
        view->OnToolbarCommand(1101, nullptr, 0);
        view->OnToolbarCommand(1102, nullptr, 0);
        EXPECT_EQ(view->testState(), 0);
        view->setParent(nullptr);
    }
    wm::SetAsker(previous);
}

// The result table opened before the test and left open: each step's mean shows as soon as its judged
// minute ends, and when the chain ends the table holds all ten steps. The view's process is fed one frame a
// second on the fake tick, P held over each two-minute step (the states start at their first frame, so
// step k takes frames 122k+1 to 122k+122 and its minute's mean comes with frame 122k+122).
TEST(GridwardenPlugin, AResultTableOpenDuringTheTestShowsEachMeanWhenItsMinuteEnds)
{
    QWidget parent;
    auto view = std::make_unique<gridwarden::PowerAccuracyTestView>();
    view->Create(&parent);
    gridwarden::CProgressDlg* dialog = view->StatusDialog();
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("1008"));
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("1000"));
    dialog->OnSetMaxPower();
    view->OnToolbarCommand(1104, nullptr, 0);
    gridwarden::CPowerReportView* report = view->ReportView();
    ASSERT_NE(report, nullptr);

    // Set points 1000 to 100 W; deviations 0, 10, 20, 50, 50, 60, 0, 5, 0, 0 W (50 is the limit).
    const double held[10] = {1000, 910, 780, 750, 550, 560, 400, 305, 200, 100};
    const QString means[10] = {"1000.0000 W", "910.0000 W", "780.0000 W", "750.0000 W", "550.0000 W",
                               "560.0000 W",  "400.0000 W", "305.0000 W", "200.0000 W", "100.0000 W"};
    const QString deviations[10] = {"0.0000 W",  "10.0000 W", "20.0000 W", "50.0000 W", "50.0000 W",
                                    "60.0000 W", "0.0000 W",  "5.0000 W",  "0.0000 W",  "0.0000 W"};
    gridwarden::testing::FakeTick tick(7000);
    PowerAccuracyDataProcess& process = view->dataProcess();
    process.Start();
    GeneralData data;
    int frame = 0;
    while (process.currentState() && frame < 2000) {
        ++frame;
        tick.advance(1000);
        data.values = {held[std::min((frame - 1) / 122, 9)]};
        process.Process(&data);
        QCoreApplication::processEvents();
        if (frame % 122 == 0 && frame / 122 <= 10) {
            const int step = frame / 122 - 1;
            EXPECT_EQ(report->Model().Caption(1, step + 1).toStdString(), means[step].toStdString())
                << "frame " << frame;
        }
    }
    EXPECT_EQ(frame, 1220);
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(report->Model().Caption(1, k + 1).toStdString(), means[k].toStdString());
        EXPECT_EQ(report->Model().Caption(2, k + 1).toStdString(), deviations[k].toStdString());
        EXPECT_EQ(report->Model().Caption(3, k + 1),
                  k == 5 ? QStringLiteral("不通过") : QStringLiteral("通过"));
    }
    view->setParent(nullptr);
}

TEST(GridwardenPlugin, PEmaxOfZeroIsRefusedAndAnEmptyTableExportsAnEmptyFile)
{
    QWidget parent;
    auto view = std::make_unique<gridwarden::PowerAccuracyTestView>();
    view->Create(&parent);
    gridwarden::CProgressDlg* dialog = view->StatusDialog();
    std::vector<std::wstring> boxes;
    const wm::Asker previous = wm::SetAsker([&](const wm::Question& q) {
        boxes.push_back(q.text);
        return wm::IDOK;
    });
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("1008"));
    ASSERT_NE(edit, nullptr);
    const double before = dialog->maxPower();
    for (const char* text : {"0", "-5", "abc"}) {
        edit->setText(QString::fromLatin1(text));
        dialog->OnSetMaxPower();
        EXPECT_EQ(dialog->maxPower(), before) << text;
    }
    EXPECT_EQ(boxes, (std::vector<std::wstring>(3, L"无效的数据")));
    edit->setText(QStringLiteral("3.5"));
    dialog->OnSetMaxPower();
    EXPECT_NEAR(dialog->maxDeviation(), 0.175, 1e-12);

    const fs::path file = fs::path(Utility::GetAppDataFolder()) / "empty.csv";
    fs::create_directories(file.parent_path());
    const wm::FileAsker previousFiles =
        wm::SetFileAsker([&](const wm::FileQuestion&) { return std::vector<std::wstring>{file.wstring()}; });
    gridwarden::ResultTableModel empty(0, 11);
    EXPECT_TRUE(gridwarden::ExportReportCsv(empty, nullptr));
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 0u);
    wm::SetFileAsker(previousFiles);
    wm::SetAsker(previous);
    view->setParent(nullptr);
}

} // namespace
