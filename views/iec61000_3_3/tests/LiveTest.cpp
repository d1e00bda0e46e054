// The flicker test view on a QW760 device connected to the simulator, whose profile puts unit 1's Pst of
// period 4 at 1.2 (over the standard's 1.0): units 1 and 3 of four, 12 periods of 3 updates, run from the
// settings pane through the initialisation to the verdict, saved, and the final table of unit 1 equal to
// what flicker_ref.py, written apart, judges on the saved file; the saved file reopened; damaged files and
// save names refused. A screenshot of the number view goes to the build folder.
#include "app/device/IDevController.h"
#include "app/device/QwDevice.h"
#include "app/device/tests/AnalyserBench.h"
#include "app/shell/sdk/CommandUpdate.h"
#include "base/ProgramFolder.h"
#include "compat/winmsg/WinMsg.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"
#include "views/kit/harmonic/Dialogs.h"
#include "views/iec61000_3_3/FlickerPanes.h"
#include "views/iec61000_3_3/DataListPane.h"
#include "views/iec61000_3_3/FlickerTest.h"
#include "views/iec61000_3_3/FlickerView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
namespace wm = compat::winmsg;
using namespace glimmer33;

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("Glimmer33LiveTests"));

std::string Folder()
{
    static const std::string folder = support::NewTempFolder("glimmer33-live");
    return folder;
}

// The result folder of this run's own (the data root is read once, at first use).
const bool kOwnData = [] {
    ::setenv("ORVIX_DATA_DIR", (Folder() + "data").c_str(), 1);
    return true;
}();

// The simulator's flicker profile: the failing unit's Pst of period 4 at 1.2, the other unit within every
// limit (dc and dmax at their limits 3.3 % and 4 %).
std::string Profile(int failing = 1)
{
    const int other = failing == 1 ? 3 : 1;
    const std::string path = Folder() + "profile" + std::to_string(failing) + ".txt";
    std::ofstream(path) << "# element period pst dc dmax dt\n"
                        << failing << " 4 1.2 0.6 1.5 0.2\n"
                        << other << " 2 0.5 3.3 4.0 0.1\n"
                        << "plt " << failing << " 0.5\nplt " << other << " 0.4\n";
    return path;
}

std::vector<std::string> SimArgs(const std::string& profile, std::vector<std::string> more)
{
    std::vector<std::string> args{
        "--model", "QW760", "--elements", "4", "--flicker-period-updates", "3", "--flicker-profile", profile};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

struct Bench : devtest::AnalyserBench<device::QwDevice> {
    explicit Bench(const std::string& profile = Profile(), std::vector<std::string> more = {})
        : AnalyserBench(SimArgs(profile, std::move(more)), L"QW760-IP:127.0.0.1", L"QW760")
    {
    }
    int FlickerState()
    {
        void* controller = nullptr;
        int state = -1;
        if (device.QueryInterface(IID_DEV_CONTROLLER, &controller) && controller)
            static_cast<device::IDevController*>(static_cast<::IDevController*>(controller))
                ->GetFlickerState(state);
        return state;
    }
};

// Counts the device's disconnections while it lives.
struct Disconnections {
    explicit Disconnections(IDevice& d) : device(d)
    {
        id = device.Subscribe(DevEvent::Disconnected, [this](void*) { ++count; });
    }
    ~Disconnections() { device.Unsubscribe(id); }
    IDevice& device;
    std::string id;
    std::atomic<int> count{0};
};

using support::PumpUntil;

// The shown table's rows as the dump prints them: cells joined by tabs.
std::vector<std::string> Rows(const CColorListCtrl& table)
{
    std::vector<std::string> rows;
    for (int r = 0; r < table.RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 6; ++c)
            cells << table.Text(r, c);
        rows.push_back(cells.join(QLatin1Char('\t')).toStdString());
    }
    return rows;
}

// Unit 1's block of the reference's final tables, from its limits row to its Plt row.
std::vector<std::string> ReferenceRows(const std::string& ref, int unit)
{
    std::vector<std::string> rows;
    bool in = false;
    size_t at = 0;
    while (at < ref.size()) {
        const size_t end = ref.find('\n', at);
        const std::string line = ref.substr(at, end - at);
        at = end == std::string::npos ? ref.size() : end + 1;
        if (line == "单元" + std::to_string(unit)) {
            in = true;
            continue;
        }
        if (in && line.rfind("U(V):", 0) == 0)
            break;
        if (in)
            rows.push_back(line);
    }
    return rows;
}

// The view on the bench's device in a host window, and its user: every message box answered OK and kept,
// every result tip's text kept and the tip closed, the save dialog given saveName. The view goes with it.
struct User {
    User(device::QwDevice& d, std::string name) : device(d)
    {
        saveName = std::move(name);
        wm::SetAsker([this](const wm::Question& q) {
            boxes.push_back(QString::fromStdWString(q.caption + L": " + q.text).toStdString());
            return wm::IDOK;
        });
        QObject::connect(&answer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* tip = dynamic_cast<overtonia::CResultTipDlg*>(modal)) {
                tips.push_back(tip->Result().toStdString());
                tip->accept();
            } else if (auto* name = dynamic_cast<CFilePathDialog*>(modal)) {
                name->findChild<QLineEdit*>(QStringLiteral("9153"))
                    ->setText(QString::fromStdString(saveName));
                name->accept();
            }
        });
        answer.start(10);
        host.resize(900, 600);
        view = new COrvixFlickerView(ViewMode::newTest);
        view->Create(&host);
        view->SetSource(&device);
        device.AddDisplay(static_cast<IAnalysis*>(view));
        host.show();
    }
    ~User()
    {
        device.RemoveDisplay(static_cast<IAnalysis*>(view));
        view->CanClose(0, 0);
        view->Release();
        answer.stop();
        wm::SetAsker({});
    }

    std::vector<std::string> boxes, tips;
    std::string saveName;
    QTimer answer;
    QWidget host;
    COrvixFlickerView* view = nullptr;
    device::QwDevice& device;
};

} // namespace

TEST(Glimmer33Live, ATwelvePeriodTestEndsByItselfWithTheVerdictTheReferenceJudgesOnTheSavedFile)
{
    Bench bench;
    ASSERT_TRUE(bench.sim.started());
    ASSERT_TRUE(bench.device.Create(&bench.info));
    User user(bench.device, "live");
    std::vector<std::string>& boxes = user.boxes;
    std::vector<std::string>& tips = user.tips;
    std::string& saveName = user.saveName;
    QWidget& host = user.host;
    COrvixFlickerView* view = user.view;
    // Before it is set up the view shows the flicker test's own picture, centred, not the harmonic tests'
    // bar chart of orders.
    {
        view->Activate(true);
        QWidget* window = view->GetHwnd();
        ASSERT_NE(window, nullptr);
        const QImage shown = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const auto picture = [](const char* name) {
            return QImage(QString::fromStdString(Utility::GetProgramFolder() + "/skin/misc/" + name))
                .convertToFormat(QImage::Format_ARGB32);
        };
        const QImage own = picture("FlickerGuide.png"), harmonic = picture("Guide1.png");
        ASSERT_FALSE(own.isNull());
        ASSERT_GE(shown.width(), own.width());
        const QImage centre = shown.copy((shown.width() - own.width()) / 2,
                                         (shown.height() - own.height()) / 2, own.width(), own.height());
        EXPECT_EQ(centre, own);
        EXPECT_NE(centre, harmonic);
        view->Activate(false);
    }
    view->OnCommand(1200, nullptr, nullptr);
    CSetDlg* settings = view->SettingsDialog();
    ASSERT_TRUE(settings->isVisible()) << (boxes.empty() ? "" : boxes.back());
    // Units 1 to 4 are installed and ticked; the test takes units 1 and 3.
    for (const char* unit : {"9051", "9053"}) {
        auto* box = settings->findChild<QCheckBox*>(QString::fromLatin1(unit));
        ASSERT_TRUE(box && box->isEnabled() && box->isChecked()) << unit;
        box->setChecked(false);
    }
    ASSERT_EQ(settings->GetSettings().FirstUnit(), 0);

    // Through the initialisation: the analyser reports its measurement running.
    view->StartTest();
    ASSERT_TRUE(view->Started()) << (boxes.empty() ? "" : boxes.back());
    ASSERT_TRUE(PumpUntil([&] { return !tips.empty(); }, std::chrono::seconds(120)));
    EXPECT_EQ(tips, std::vector<std::string>{"失败"});
    EXPECT_FALSE(view->Running());
    EXPECT_EQ(view->Evaluation().PstCount(0), 12);
    EXPECT_EQ(view->Evaluation().GetPst(4, 0), 1.2);
    EXPECT_EQ(view->Evaluation().JudgePst(0), VERDICT_FAIL);
    EXPECT_EQ(view->Evaluation().JudgePst(2), VERDICT_PASS);

    // The number view after the test: its final table of unit 1.
    auto* numbers = dynamic_cast<CGeneralNumberView*>(view->Manager()->View(301));
    ASSERT_NE(numbers, nullptr);
    ASSERT_TRUE(numbers->isVisible());
    const std::vector<std::string> shown = Rows(*numbers->Table());
    ASSERT_EQ(shown.size(), 14u);
    EXPECT_EQ(numbers->Table()->Color(5, 4), QColor(0xEE, 0, 0)); // period 5's Pst: over the limit
    const std::string shots = std::string(GLIMMER33_SHOTS) + "/screenshots";
    fs::create_directories(shots);
    EXPECT_TRUE(host.grab().save(QString::fromStdString(shots + "/glimmer33-live-numbers.png")));

    boxes.clear();
    const std::string saved = view->SaveTest();
    ASSERT_EQ(saved, COrvixFlickerView::DataFolder() + "live.f33");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "数据保存成功: 数据保存路径为：" + saved);
    const uint64_t frames = view->Store().FrameCount();
    EXPECT_EQ(fs::file_size(saved), 796 + 4 * 8192 + frames * 4 * 88);

    // The reference reads the saved file itself and judges it: the shown table is its table.
    const std::string ref =
        support::CommandOutput(std::string("/usr/bin/python3 ") + GLIMMER33_REF + " " + saved);
    ASSERT_FALSE(ref.empty());
    EXPECT_EQ(shown, ReferenceRows(ref, 1)) << ref;
    EXPECT_NE(ref.find("单元1\n"), std::string::npos);
    EXPECT_NE(ref.find("单元3\n"), std::string::npos);
    EXPECT_EQ(
        support::CommandOutput(std::string("/usr/bin/python3 ") + GLIMMER33_REF + " --verdict " + saved),
        "单元1\t失败\n单元3\t通过\n");
    // The file keeps the CPF points of the last period's Pst update (0.3 for both units): python predicts
    // them from the simulator's closed form.
    for (const char* unit : {"0", "2"})
        EXPECT_EQ(support::CommandOutput(std::string("/usr/bin/python3 ") + GLIMMER33_CPF_PIXELS +
                                         " --closed-form " + saved + " " + unit + " 0.3"),
                  "cpf closed form ok\n")
            << unit;

    // Names that would write ".f33" or leave the folder are refused, nothing written.
    for (const std::string name : {"", "../out", "a/b", ".."}) {
        boxes.clear();
        saveName = name;
        EXPECT_EQ(view->SaveTest(), "") << name;
        ASSERT_EQ(boxes.size(), 1u) << name;
        EXPECT_EQ(boxes[0].rfind("保存数据失败: ", 0), 0u) << boxes[0];
    }
    EXPECT_FALSE(fs::exists(COrvixFlickerView::DataFolder() + ".f33"));
    EXPECT_FALSE(fs::exists(COrvixFlickerView::DataFolder() + "../out.f33"));

    // A damaged file is refused with the store cleared; the saved one reopens with its verdict.
    const std::string cut = Folder() + "cut.f33";
    fs::copy_file(saved, cut);
    fs::resize_file(cut, fs::file_size(saved) - 1);
    boxes.clear();
    // The result-file list (its index installed in this test's configuration folder) lists the saved file
    // and keeps it after the failed load.
    const std::string index = COrvixFlickerView::DataListIndex();
    fs::create_directories(fs::path(index).parent_path());
    std::ofstream(index) << "<DataList />";
    view->DataList()->Refresh();
    const auto listed = [&] {
        std::vector<std::string> names;
        for (const auto& e : view->DataList()->Store().Entries())
            names.push_back(e.name);
        return names;
    };
    const std::vector<std::string> before = listed();
    EXPECT_NE(std::find(before.begin(), before.end(), fs::path(saved).filename().string()), before.end());
    EXPECT_FALSE(view->LoadResultFile(cut));
    EXPECT_EQ(boxes, std::vector<std::string>{"提示: 数据文件不存在或者被破坏"});
    EXPECT_EQ(view->Store().FrameCount(), 0u);
    EXPECT_EQ(listed(), before);
    tips.clear();
    ASSERT_TRUE(view->LoadResultFile(saved));
    EXPECT_EQ(tips, std::vector<std::string>{"失败"});
    EXPECT_EQ(Rows(*numbers->Table()), shown);
}

// The second unit alone fails: the test fails in its tip, in the saved file's result text, in the result
// list's row and when the file is reopened, as the harmonic tests judge; the first unit's pass was the
// test's verdict before.
TEST(Glimmer33Live, ATestWhoseSecondUnitFailsFailsInItsTipItsFileAndTheList)
{
    Bench bench(Profile(3));
    ASSERT_TRUE(bench.sim.started());
    ASSERT_TRUE(bench.device.Create(&bench.info));
    User user(bench.device, "second");
    std::vector<std::string>& boxes = user.boxes;
    std::vector<std::string>& tips = user.tips;
    COrvixFlickerView* view = user.view;
    view->OnCommand(1200, nullptr, nullptr);
    CSetDlg* settings = view->SettingsDialog();
    ASSERT_TRUE(settings->isVisible()) << (boxes.empty() ? "" : boxes.back());
    for (const char* unit : {"9051", "9053"})
        settings->findChild<QCheckBox*>(QString::fromLatin1(unit))->setChecked(false);
    view->StartTest();
    ASSERT_TRUE(view->Started()) << (boxes.empty() ? "" : boxes.back());
    ASSERT_TRUE(PumpUntil([&] { return !tips.empty(); }, std::chrono::seconds(120)));
    EXPECT_EQ(view->Evaluation().GetVerdict(0), VERDICT_PASS);
    EXPECT_EQ(view->Evaluation().GetVerdict(2), VERDICT_FAIL);
    EXPECT_EQ(tips, std::vector<std::string>{"失败"});

    const std::string saved = view->SaveTest();
    ASSERT_EQ(saved, COrvixFlickerView::DataFolder() + "second.f33");
    EXPECT_EQ(
        support::CommandOutput(std::string("/usr/bin/python3 ") + GLIMMER33_REF + " --verdict " + saved),
        "单元1\t通过\n单元3\t失败\n");
    // The result text at byte 88, in the ANSI code page: "失败".
    std::ifstream in(saved, std::ios::binary);
    std::string head(96, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    EXPECT_EQ(head.substr(88, 5), std::string("\xca\xa7\xb0\xdc\0", 5));
    const std::string index = COrvixFlickerView::DataListIndex();
    fs::create_directories(fs::path(index).parent_path());
    if (!fs::exists(index))
        std::ofstream(index) << "<DataList />";
    view->DataList()->Refresh();
    bool listed = false;
    for (const auto& e : view->DataList()->Store().Entries())
        if (e.name == "second.f33") {
            listed = true;
            EXPECT_EQ(DataListStore::RowTexts(e).at(5), "失败");
        }
    EXPECT_TRUE(listed);
    tips.clear();
    ASSERT_TRUE(view->LoadResultFile(saved));
    EXPECT_EQ(tips, std::vector<std::string>{"失败"});
}

// The dmax test in its first switching, while the window is busy: by the time it takes the updates
// announced together (three more handed to the capture among them) the analyser has finished the
// switching. Every one of them is the test's: none is dropped from the store, and the test then waits
// for the next switching. A start from the settings pane while it waits starts the test afresh on the
// analyser as it stands: the device stays connected.
TEST(Glimmer33Live, ADmaxTestKeepsEveryUpdateOfItsSwitchingAndStartsAgainConnected)
{
    Bench bench;
    ASSERT_TRUE(bench.sim.started());
    ASSERT_TRUE(bench.device.Create(&bench.info));
    User user(bench.device, "dmax");
    COrvixFlickerView* view = user.view;
    view->OnCommand(1200, nullptr, nullptr);
    CSetDlg* settings = view->SettingsDialog();
    ASSERT_TRUE(settings->isVisible()) << (user.boxes.empty() ? "" : user.boxes.back());
    auto* dmax = settings->findChild<QRadioButton*>(QStringLiteral("9003"));
    ASSERT_TRUE(dmax && dmax->isEnabled());
    dmax->click();
    ASSERT_EQ(settings->GetSettings().testMode, TEST_MODE_DMAX);
    Disconnections lost(bench.device);
    view->StartTest();
    ASSERT_TRUE(view->Started()) << (user.boxes.empty() ? "" : user.boxes.back());
    ASSERT_TRUE(view->Running());
    // The window takes nothing until the switching is over.
    testkit::Capture& capture = view->Run()->capture();
    ASSERT_TRUE(support::WaitUntil([&] { return bench.FlickerState() == kStateWaitingNext; },
                                   std::chrono::seconds(60)));
    ASSERT_TRUE(support::WaitUntil([&] { return capture.Latest().get() != nullptr; }));
    const uint64_t before = view->Store().FrameCount();
    for (int i = 0; i < 3; ++i)
        capture.OnFrame(capture.Latest());
    ASSERT_TRUE(PumpUntil([&] { return !view->Running(); }, std::chrono::seconds(30)));
    EXPECT_GE(view->Store().FrameCount(), before + 3);
    EXPECT_TRUE(user.tips.empty());
    const std::string shots = std::string(GLIMMER33_SHOTS) + "/screenshots";
    fs::create_directories(shots);
    EXPECT_TRUE(user.host.grab().save(QString::fromStdString(shots + "/glimmer33-live-dmax-waiting.png")));

    // Started again from the settings pane while it waits: no disconnection, the test runs again.
    view->OnCommand(1200, nullptr, nullptr);
    ASSERT_TRUE(settings->isVisible());
    view->StartTest();
    EXPECT_TRUE(view->Started()) << (user.boxes.empty() ? "" : user.boxes.back());
    EXPECT_TRUE(view->Running());
    EXPECT_TRUE(bench.device.IsConnected());
    EXPECT_EQ(lost.count.load(), 0);
}

// A start the analyser refuses (its update rate stays at 500 ms) is told and leaves the analyser as it
// was, connected and ready for the next start; closing the view then lets it go.
TEST(Glimmer33Live, ARefusedStartLeavesTheAnalyserConnected)
{
    Bench bench(Profile(), {"--fault", "kind=ignore,target=rate,count=0"});
    ASSERT_TRUE(bench.sim.started());
    ASSERT_TRUE(bench.device.Create(&bench.info));
    User user(bench.device, "refused");
    COrvixFlickerView* view = user.view;
    view->OnCommand(1200, nullptr, nullptr);
    ASSERT_TRUE(view->SettingsDialog()->isVisible()) << (user.boxes.empty() ? "" : user.boxes.back());
    Disconnections lost(bench.device);
    user.boxes.clear();
    view->StartTest();
    EXPECT_FALSE(view->Started());
    EXPECT_EQ(user.boxes, std::vector<std::string>{"错误: 设置更新率失败"});
    EXPECT_TRUE(bench.device.IsConnected());
    EXPECT_EQ(lost.count.load(), 0);
    EXPECT_EQ(view->CanClose(0, 0), 1);
    EXPECT_FALSE(bench.device.IsConnected());
}

// 停止 before the periods are complete. Stopped before its first period ended, a test has nothing to report
// or save and stays as it was. Stopped after three periods or more, it is judged on the periods it
// completed: the tip says that it ended early and how many periods it has, 报表 and 保存本次测试 are offered,
// and the saved file holds the periods, which flicker_ref.py, written apart, judges to the same table,
// the same early-end verdict per unit and the same result text (the file's, in the ANSI code page);
// reopened, the file says the same.
TEST(Glimmer33Live, AStoppedTestKeepsItsCompletedPeriodsAndSaysThatItEndedEarly)
{
    Bench bench;
    ASSERT_TRUE(bench.sim.started());
    ASSERT_TRUE(bench.device.Create(&bench.info));
    User user(bench.device, "stopped");
    COrvixFlickerView* view = user.view;
    const auto enabled = [view](int id) {
        shell::CommandUpdate update;
        update.id = id;
        view->OnUpdate(&update, nullptr);
        return update.enabled;
    };
    const auto start = [&] {
        view->OnCommand(1200, nullptr, nullptr);
        CSetDlg* settings = view->SettingsDialog();
        ASSERT_TRUE(settings->isVisible()) << (user.boxes.empty() ? "" : user.boxes.back());
        for (const char* unit : {"9051", "9053"})
            if (auto* box = settings->findChild<QCheckBox*>(QString::fromLatin1(unit)); box->isChecked())
                box->setChecked(false);
        view->StartTest();
        ASSERT_TRUE(view->Started()) << (user.boxes.empty() ? "" : user.boxes.back());
        ASSERT_TRUE(view->Running());
    };

    // At once after the initialisation: no period has ended yet (each takes three updates of a second).
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(view->Store().PstList(0).empty());
    view->OnCommand(103, nullptr, nullptr);
    EXPECT_FALSE(view->Running());
    EXPECT_TRUE(user.tips.empty());
    EXPECT_FALSE(enabled(1203));
    EXPECT_FALSE(enabled(1204));

    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_FALSE(enabled(1203));
    EXPECT_FALSE(enabled(1204));
    ASSERT_TRUE(PumpUntil([&] { return view->Store().PstList(0).size() >= 3; }, std::chrono::seconds(120)));
    view->OnCommand(103, nullptr, nullptr);
    EXPECT_FALSE(view->Running());
    ASSERT_EQ(user.tips.size(), 1u);
    const std::string tip = user.tips[0];
    EXPECT_NE(tip.find("提前结束"), std::string::npos) << tip;
    EXPECT_TRUE(enabled(1203));
    EXPECT_TRUE(enabled(1204));

    user.boxes.clear();
    const std::string saved = view->SaveTest();
    ASSERT_EQ(saved, COrvixFlickerView::DataFolder() + "stopped.f33")
        << (user.boxes.empty() ? "" : user.boxes[0]);
    const std::string python = std::string("/usr/bin/python3 ") + GLIMMER33_REF;
    const std::string ref = support::CommandOutput(python + " " + saved);
    const int completed = static_cast<int>(view->Evaluation().PstCount(0));
    ASSERT_GE(completed, 3);
    ASSERT_LT(completed, 12);
    // The tip's text is the reference's result of the saved file, and the file holds it.
    EXPECT_EQ(support::CommandOutput(python + " --result " + saved), tip + "\n");
    EXPECT_EQ(support::CommandOutput("/usr/bin/python3 -c \"import sys; print(open(sys.argv[1], 'rb').read()"
                                     "[88:360].split(b'\\0')[0].decode('gbk'))\" " +
                                     saved),
              tip + "\n");
    // Per unit: each unit's own early-end verdict (unit 1 fails once its period 5, over the Pst limit, is
    // among them), which the number view's dump form of the reference ends each unit with.
    const std::string verdicts = support::CommandOutput(python + " --verdict " + saved);
    ASSERT_EQ(verdicts.rfind("单元1\t", 0), 0u) << verdicts;
    const std::string first =
        verdicts.substr(verdicts.find('\t') + 1, verdicts.find('\n') - verdicts.find('\t') - 1);
    EXPECT_NE(first.find("（提前结束，完成"), std::string::npos) << verdicts;
    EXPECT_NE(verdicts.find("单元3\t未完成（提前结束，完成"), std::string::npos) << verdicts;
    EXPECT_NE(ref.find("结论\t" + first + "\n"), std::string::npos) << ref;
    // The number view's final table of unit 1 is the reference's: the completed periods' values, the
    // others empty.
    auto* numbers = dynamic_cast<CGeneralNumberView*>(view->Manager()->View(301));
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(Rows(*numbers->Table()), ReferenceRows(ref, 1)) << ref;
    const std::string shots = std::string(GLIMMER33_SHOTS) + "/screenshots";
    fs::create_directories(shots);
    EXPECT_TRUE(user.host.grab().save(QString::fromStdString(shots + "/glimmer33-live-stopped.png")));

    user.tips.clear();
    ASSERT_TRUE(view->LoadResultFile(saved));
    EXPECT_EQ(user.tips, std::vector<std::string>{tip});
}
