// The lift view offscreen: the wizard's buttons page by page, its edit checks, the load table and the
// refused characteristic values; the whole typed-value path to the result table and the colour
// certificate (read back by python-docx while the view is open); and what a view leaves behind on a
// device when it goes.
#include "app/shell/sdk/CommandUpdate.h"
#include "app/shell/sdk/IToolbar.h"
#include "app/shell/sdk/IView.h"
#include "compat/winmsg/WinMsg.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "tests/support/OffscreenQt.h"
#include "views/liftgauge/LiftDialogs.h"
#include "views/liftgauge/LiftEnergyView.h"
#include "views/liftgauge/tests/FakeDevice.h"

#include "app/sdk/LiveFrame.h"
#include "chart/IWaveRow.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace wm = compat::winmsg;
using namespace liftgauge;

namespace {

// The initializer runs during static initialization, so the environment is registered before the
// tests start. GoogleTest takes ownership of the object, so nothing here deletes it.
const auto* const kQt =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<wm::QtMessageLayer>("LiftgaugeViewTests"));

// Lets the event loop run (modal dialogs included) until the condition holds, at most 30 s.
bool Until(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds returns true without
    // running any event. A timeout gives false and fails nothing by itself, which is why callers
    // wrap the call in an assertion.
    while (!condition()) {
        if (timer.elapsed() > 30000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// Gives each test its own temporary folder, frame window and view. The view is a raw pointer that
// ends through Release(); a test that releases it early must set `view` to null, or TearDown would
// release it a second time.
class LiftViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the generated name over the X characters, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/lift-view-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        root = pattern;
        const fs::path stage = LIFT_STAGE;
        // The templates and pictures come from the shared stage, while the last path, the cache,
        // lies in this test's own folder and disappears with it.
        paths = {(stage / "Config/IEC61000/LiftsEnergyEfficiency.dotx").string(),
                 (stage / "Config/IEC61000/LiftsEnergyEfficiencyRaw.dotx").string(),
                 (stage / "skin/EnergyLevel/").string(), (root / "summary_cache").string()};
        // Every question is recorded as "caption: text" and answered with OK, so no box waits for
        // a user. The asker it replaces is kept for TearDown, because this lambda holds `this` and
        // must not outlive the fixture.
        previous = wm::SetAsker([this](const wm::Question& q) {
            boxes.push_back(QString::fromStdWString(q.caption + L": " + q.text).toStdString());
            return wm::IDOK;
        });
        frame = std::make_unique<QWidget>();
        frame->resize(1200, 800);
        // Qt reports a widget as visible only when its ancestors are shown too, and Buttons()
        // relies on isVisible(), so the frame has to be on show.
        frame->show();
        view = new CLiftEnergyView(paths);
        view->Create(frame.get());
    }
    void TearDown() override
    {
        // The view goes first, while its frame and the recording asker still exist, so a question
        // raised during the release still lands in `boxes`.
        if (view)
            view->Release();
        frame.reset();
        wm::SetAsker(previous);
        fs::remove_all(root);
    }

    CSetPorpertSheet* Sheet() { return view->Background()->Sheet(); }
    template <class T = QWidget> T* Control(const char* name)
    {
        // The result is null when no child has that object name or when it is of another type than
        // T.
        return Sheet()->findChild<T*>(QString::fromLatin1(name));
    }
    void Click(const char* name)
    {
        // A failed assertion here leaves only this helper, not the calling test; it still marks
        // the test as failed.
        auto* button = Control<QAbstractButton>(name);
        ASSERT_TRUE(button) << name;
        // click() does nothing on a disabled button, so a wrong enabled state shows up as a
        // missing effect in the checks that follow. The events are run afterwards so that posted
        // work is done before the caller looks.
        button->click();
        QCoreApplication::processEvents();
    }
    // The wizard buttons offered (shown and on): "B", "N", "F" for back, next and finish.
    std::string Buttons()
    {
        std::string shown;
        // The order of the pairs fixes the order of the letters, so a caller can compare the whole
        // string: "BF" means back and finish are offered and next is not. A button that is shown
        // but disabled adds no letter.
        for (const auto& [name, mark] :
             {std::pair{"wizard.back", 'B'}, {"wizard.next", 'N'}, {"wizard.finish", 'F'}})
            if (Control<QAbstractButton>(name)->isVisible() && Control<QAbstractButton>(name)->isEnabled())
                shown += mark;
        return shown;
    }
    void Leave(const char* edit, const QString& text)
    {
        auto* line = Control<QLineEdit>(edit);
        ASSERT_TRUE(line) << edit;
        // setText() does not emit editingFinished, which Qt sends on Return or loss of focus, so
        // the signal is emitted by hand to trigger the edit's check.
        line->setText(text);
        emit line->editingFinished();
    }

    fs::path root;
    Certificates::Paths paths;
    wm::Asker previous;
    std::vector<std::string> boxes;
    std::unique_ptr<QWidget> frame;
    // Null once a test has released the view itself.
    CLiftEnergyView* view = nullptr;
};

// An analyser update of four elements whose first group sums wp Wh (when integrated) at 100 wp W.
Utility::SmartPtr<QwLiveFrame> Update(double wp, bool integrated)
{
    // The shape decides which parts the data block has, so it must be complete before Create.
    // Update(2, false) carries a power sum of 200 W but no energy part at all, which is different
    // from an energy of 0 Wh.
    QwDataExShape shape;
    shape.elements = 4;
    shape.groups = 2;
    shape.normal = shape.power = shape.sigma = true;
    shape.integration = integrated;
    auto ex = QW_DATA_EX::Create(shape);
    if (integrated) {
        QwIntegGroup g;
        g.sigma_wp = wp;
        ex->set(qwdataex::integ_group, 0, g);
    }
    QwSigmaGroup sg;
    sg.sigma_p = wp * 100;
    ex->set(qwdataex::sigma, 0, sg);
    return QwLiveFrame::Make(QW_DATA_HDR::Create(4), QW_DATA(), std::move(*ex));
}

} // namespace

TEST_F(LiftViewTest, TheWizardOffersTheButtonsOfEachPage)
{
    EXPECT_TRUE(view->ShowsSplash());
    // Command 101 opens the wizard in place of the splash; the tests that work on the pages start
    // with it.
    view->OnCommand(101, nullptr, nullptr);
    EXPECT_EQ(view->Page(), 101);
    EXPECT_FALSE(view->ShowsSplash());
    EXPECT_EQ(Sheet()->currentId(), 0);
    EXPECT_EQ(Buttons(), "N");
    EXPECT_TRUE(Control("wizard.back")->isVisible()); // there, but off
    EXPECT_EQ(Control<QAbstractButton>("wizard.next")->text(), QStringLiteral("下一步"));
    Click("wizard.next");
    EXPECT_EQ(Sheet()->currentId(), 1);
    EXPECT_EQ(Buttons(), "BN");
    // Back and Next a third of the free row apart from the edges and from each other, near the bottom.
    const auto at = [&](const char* name) { return Control(name)->mapTo(Sheet(), QPoint(0, 0)); };
    const int W = Sheet()->width(), H = Sheet()->height();
    const int w = Control("wizard.back")->width(), h = Control("wizard.back")->height();
    // Two buttons of width w leave W - 2w free, split into three equal gaps. With W = 800 and w =
    // 100 the gap is 200: Back starts at 200, Next at 800 - 200 - 100 = 500, and 200 lie between
    // them.
    const int x = (W - 2 * w) / 3;
    EXPECT_NEAR(at("wizard.back").x(), x, 12);
    EXPECT_NEAR(at("wizard.next").x(), W - x - w, 12);
    EXPECT_NEAR(at("wizard.back").y(), H - h - 10, 12);
    // Next's position is taken while it is still on show, because Finish is later expected to
    // appear at the same spot.
    const QPoint next = at("wizard.next");
    EXPECT_EQ(Control<QAbstractButton>("wizard.back")->text(), QStringLiteral("上一步"));
    Click("wizard.next");
    EXPECT_EQ(Sheet()->currentId(), 2);
    EXPECT_EQ(Buttons(), "BN"); // measuring is the page's first choice
    EXPECT_FALSE(Control("10033")->isEnabled());
    // Choosing typed values makes this the last page, so Finish replaces Next and the two value
    // edits are switched on; 10031 below turns it back.
    Click("10032");
    EXPECT_EQ(Buttons(), "BF");
    QCoreApplication::processEvents();
    EXPECT_NEAR(at("wizard.finish").x(), next.x(), 12); // in Next's place
    EXPECT_TRUE(Control("10033")->isEnabled());
    EXPECT_TRUE(Control("10034")->isEnabled());
    EXPECT_EQ(Control<QLineEdit>("10034")->text(), QStringLiteral("10.8000"));
    Click("10031");
    EXPECT_EQ(Buttons(), "BN");
    Click("wizard.back");
    EXPECT_EQ(Sheet()->currentId(), 1);
    // Entered again, the energy page keeps what was chosen there: typed values still offer Finish.
    Click("wizard.next");
    Click("10032");
    Click("wizard.back");
    Click("wizard.next");
    EXPECT_EQ(Sheet()->currentId(), 2);
    EXPECT_EQ(Buttons(), "BF");
    EXPECT_TRUE(Control<QAbstractButton>("10032")->isChecked());
    EXPECT_TRUE(Control("10033")->isEnabled());
    EXPECT_EQ(Sheet()->GetSettings().energyMode, 1);
}

// A refused text raises one message and leaves the stored setting alone, and the edit then shows
// that setting in its own format instead of what was typed.
TEST_F(LiftViewTest, EditsRefuseWhatIsNotAboveZeroAndShowTheStoredValueAgain)
{
    view->OnCommand(101, nullptr, nullptr);
    // `shown` is the default value of each edit. As no row is accepted, none changes a setting,
    // and the rows do not depend on their order.
    struct {
        const char* edit;
        const char* typed;
        const char* message;
        const char* shown;
    } cases[] = {
        {"10026", "0", "电梯额定载荷应大于0 kg！", "630.00"},
        {"10026", "abc", "电梯额定载荷应大于0 kg！", "630.00"},
        {"10026", "-5", "电梯额定载荷应大于0 kg！", "630.00"},
        {"10012", "0", "电梯速度应大于0 m/s！", "1.00"},
        {"10013", "x", "电梯提升高度应大于0 m！", "12.00"},
        {"10050", "0", "电梯运行行程次数应大于0 次！", "200"},
        {"10051", "", "电梯平均运行距离应大于0 m！", "6.00"},
        {"10025", "0", "用户自定义载荷应大于0 kg！", "500.00"},
        {"10033", "-1", "待机输出需求应大于0 W！", "40.0000"},
        {"10034", "0", "特定运行能量消耗应大于0 Wh！", "10.8000"},
        // What the field's type would turn into 0 (or cannot hold) is refused like 0: a trip count
        // reads as its whole number, a load too small or too large for the field is no load.
        {"10050", "0.5", "电梯运行行程次数应大于0 次！", "200"},
        {"10050", "3000000000", "电梯运行行程次数应大于0 次！", "200"},
        {"10026", "1e-50", "电梯额定载荷应大于0 kg！", "630.00"},
        {"10013", "1e39", "电梯提升高度应大于0 m！", "12.00"},
        {"10033", "inf", "待机输出需求应大于0 W！", "40.0000"},
    };
    for (const auto& c : cases) {
        boxes.clear();
        Leave(c.edit, QString::fromUtf8(c.typed));
        // Exactly one box is required, so a check that reported the same input twice would fail as
        // well.
        ASSERT_EQ(boxes.size(), 1u) << c.edit << " " << c.typed;
        EXPECT_EQ(boxes[0], std::string("参数错误: ") + c.message);
        EXPECT_EQ(Control<QLineEdit>(c.edit)->text(), QString::fromUtf8(c.shown)) << c.edit;
    }
    // A value above 0 is taken, a leading number of a text too.
    boxes.clear();
    Leave("10026", QStringLiteral("800"));
    Leave("10012", QStringLiteral("1.6m/s"));
    Leave("10050", QStringLiteral("350"));
    EXPECT_TRUE(boxes.empty());
    const LIFT_TEST_SETTINGS& s = Sheet()->GetSettings();
    // These are exact comparisons with float literals. They hold because the settings keep single
    // precision: a double 1.6 would not equal 1.6f.
    EXPECT_EQ(s.ratedLoadKg, 800.0f);
    EXPECT_EQ(s.speedMps, 1.6f);
    EXPECT_EQ(s.tripsPerDay, 350);
    // A refusal after an accepted value brings back that value, 800, and not the default of 630.
    Leave("10026", QStringLiteral("0"));
    EXPECT_EQ(Control<QLineEdit>("10026")->text(), QStringLiteral("800.00"));
}

TEST_F(LiftViewTest, TheLoadTableChecksOneRowAndTheLoadRadiosSwitchTheirControls)
{
    view->OnCommand(101, nullptr, nullptr);
    Click("wizard.next");
    auto* table = Control<QTableView>("10023");
    ASSERT_TRUE(table);
    auto* model = static_cast<QStandardItemModel*>(table->model());
    // The signal is emitted by hand for column 2, not for the check column 0, to show that a click
    // anywhere in the row selects it.
    emit table->clicked(model->index(3, 2));
    EXPECT_EQ(Sheet()->GetSettings().loadRow, 3);
    // Row 3 must be checked and the other four unchecked, so the check marks behave like a radio
    // group.
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(model->item(r, 0)->data(Qt::CheckStateRole).toInt(), r == 3 ? Qt::Checked : Qt::Unchecked)
            << r;
    EXPECT_EQ(model->item(3, 1)->text(), QStringLiteral("75%"));
    EXPECT_EQ(model->item(3, 2)->text(), QStringLiteral("10%"));

    EXPECT_FALSE(Control("10003")->isEnabled());
    // The load choices are nested: 10054 swaps the table for the user's own load, and within it
    // 10004 moves the input from 10027 to 10025. Going back to 10053 switches all four of those
    // controls off again.
    Click("10054");
    EXPECT_FALSE(table->isEnabled());
    EXPECT_TRUE(Control("10027")->isEnabled());
    Click("10004");
    EXPECT_FALSE(Control("10027")->isEnabled());
    EXPECT_TRUE(Control("10025")->isEnabled());
    Click("10053");
    EXPECT_TRUE(table->isEnabled());
    EXPECT_FALSE(Control("10027")->isEnabled());
    EXPECT_FALSE(Control("10025")->isEnabled());
    EXPECT_FALSE(Control("10003")->isEnabled());
    EXPECT_FALSE(Control("10004")->isEnabled());
    const LIFT_TEST_SETTINGS& s = Sheet()->GetSettings();
    EXPECT_EQ(s.loadMode, 0);
    // The inner choice made with 10004 is remembered although its controls are off now; only
    // loadMode has returned to 0.
    EXPECT_EQ(s.carMode, 1);
    // Combo indexes start at 0 and usage categories at 1, so index 4 gives category 5. `s` was
    // bound before this change, so the check also relies on GetSettings() handing out the live
    // settings.
    Control<QComboBox>("10049")->setCurrentIndex(4);
    EXPECT_EQ(s.usageCategory, 5);
}

TEST_F(LiftViewTest, CharacteristicValuesOfMoreThanADayAreRefusedAtThePage)
{
    view->OnCommand(101, nullptr, nullptr);
    Click("wizard.next");
    // This radio button replaces the usage category by the user's own trip count and distance, so
    // the category combo goes off.
    Click("10029");
    EXPECT_FALSE(Control("10049")->isEnabled());
    // 20000 trips of 10 m make 200000 m, which takes 200000 s at the default 1.00 m/s, far more
    // than the 86400 s of a day. The 2000 trips typed later need 20000 s and pass.
    Leave("10050", QStringLiteral("20000"));
    Leave("10051", QStringLiteral("10"));
    // Each edit passes its own check, as only the two values together are too much. Clearing here
    // makes sure the one box counted below comes from pressing Next.
    boxes.clear();
    Click("wizard.next");
    EXPECT_EQ(Sheet()->currentId(), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].starts_with("参数错误: ")) << boxes[0];
    Leave("10050", QStringLiteral("2000"));
    Click("wizard.next");
    EXPECT_EQ(Sheet()->currentId(), 2);
}

TEST_F(LiftViewTest, TypedValuesEvaluateToTheTableAndTheCertificate)
{
    view->OnCommand(101, nullptr, nullptr);
    Click("wizard.next");
    Click("wizard.next");
    Click("10032");
    Click("wizard.finish");
    // The evaluation goes on through the event loop, so the test waits until the result page is up
    // and the wait dialog has gone before it reads any result.
    ASSERT_TRUE(Until([&] { return view->Page() == 302 && !view->WaitDialog()->isVisible(); }));
    // The wizard stays where it was, behind the result page.
    EXPECT_EQ(Sheet()->currentId(), 2);
    EXPECT_EQ(view->WaitDialog()->Text(), QStringLiteral("完成"));
    EXPECT_EQ(view->WaitDialog()->Position(), 4);
    EXPECT_TRUE(view->TableReady());
    EXPECT_EQ(view->EvaluationMode(), 1);
    // Classes count from 0, so 1 is class B. The same result must appear as the coloured row 1 of
    // the class table and as "picture B" in the certificates.
    EXPECT_EQ(view->Analysis().overallClass, 1);

    QAbstractItemModel* classes = view->Table()->ClassTable()->model();
    EXPECT_EQ(classes->rowCount(), 14);
    // Rows 0 and 6 are the open ends of the class scale, one with only an upper limit and one with
    // only a lower limit.
    EXPECT_EQ(classes->index(0, 1).data().toString(), QStringLiteral("≤ 3.18"));
    EXPECT_EQ(classes->index(6, 1).data().toString(), QStringLiteral("> 88.15"));
    // Only the reached class is marked: its limit cell is green and the cell beside it pale blue,
    // while row 0 has no background at all.
    EXPECT_EQ(classes->index(1, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(0, 255, 0));
    EXPECT_EQ(classes->index(1, 2).data(Qt::BackgroundRole).value<QColor>(), QColor(227, 239, 255));
    EXPECT_FALSE(classes->index(0, 1).data(Qt::BackgroundRole).isValid());
    QAbstractItemModel* details = view->Table()->DetailTable()->model();
    EXPECT_EQ(details->index(5, 3).data().toString(), QStringLiteral("643.130 kWh"));

    // The ribbon: the tests stay off after typed values; the table and the export are offered.
    const auto enabled = [&](int id) {
        // Each id is asked with a fresh CommandUpdate, so the answer for one command cannot carry
        // over to the next.
        shell::CommandUpdate u;
        u.id = id;
        view->OnUpdate(&u, nullptr);
        return u.enabled;
    };
    EXPECT_TRUE(enabled(101));
    EXPECT_FALSE(enabled(201));
    EXPECT_FALSE(enabled(203));
    EXPECT_FALSE(enabled(301));
    EXPECT_TRUE(enabled(302));
    EXPECT_TRUE(enabled(401));

    const Certificates& c = view->GetCertificates();
    // The paths are used in a command line below, so a certificate that is not ready has to end
    // the test here.
    ASSERT_TRUE(c.IsReady());
    // Both documents, the colour one and the black-and-white one, carry the same texts and picture.
    for (const std::string& document : {c.GetColourPath(), c.GetMonoPath()}) {
        SCOPED_TRACE(document);
        const std::string command =
            "/usr/bin/python3 " LIFT_READ_CERTIFICATE " " + document + " " + paths.pictures;
        std::string out;
        {
            // The pipe is closed at the end of the inner block. pclose waits for the script to
            // exit, so the whole output has been gathered before the texts are looked up.
            std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
            ASSERT_TRUE(pipe);
            char buffer[4096];
            size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
                out.append(buffer, n);
        }
        // Each text is searched with the line break after it, so "643.13 kWh" must end its line
        // and the table's "643.130 kWh" would not match. The travel demand agrees with 10.8 Wh
        // over 630 kg and 24 m, twice the 12 m lifting height: 10800 / 15120 = 0.714.
        for (const char* text :
             {"NominalLoad=630.00 kg", "NominalSpeed=1.00 m/s", "StandbyDemand=40.00 W",
              "StandByType=A类能效等级", "TravelType=B类能效等级", "UsageType=电梯属于VDI4707使用类型1",
              "YearDemand=643.13 kWh", "TravelDemand=0.71 mWh/(kg \u00b7m)", "picture B"})
            EXPECT_NE(out.find(std::string(text) + "\n"), std::string::npos) << text << "\n" << out;
    }
    // A copy is needed because `c` refers into the view, which is gone when the folder is checked.
    const std::string folder = c.Folder();
    view->Release();
    view = nullptr;
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(LiftViewTest, AViewGoingAwayDuringATestWithdrawsItsViewAndListeners)
{
    // The device is local to the test and is destroyed before TearDown runs, so the view has to be
    // released within the test while its source still exists.
    fakes::FakeDevice device;
    view->SetSource(&device);
    EXPECT_EQ(device.listeners.size(), 2u);
    // The link lost during a test: told once, both flags down.
    view->SetTestFlags(true, false);
    // The listeners are called directly, without a device event. Both fire, yet the box list must
    // end up with a single entry.
    for (auto& [id, listener] : device.listeners)
        listener(nullptr);
    ASSERT_TRUE(Until([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes, std::vector<std::string>{"电梯能效: 网络已断开!"});
    EXPECT_FALSE(view->RunningTest());

    // With no test running the view agrees to close at once and sends the device nothing.
    EXPECT_EQ(view->CanClose(1, 0), 0);
    EXPECT_TRUE(device.calls.empty());
    // The standby flag alone is enough to make the release stop the view on the device. The order
    // of the calls matters: the view is stopped, then the device disconnected, and the display is
    // removed last.
    view->SetTestFlags(false, true);
    view->Release();
    view = nullptr;
    EXPECT_EQ(device.calls, (std::vector<std::wstring>{L"StopView 电梯能效视图 6", L"Disconnect 电梯能效视图",
                                                       L"RemoveDisplay"}));
    EXPECT_TRUE(device.listeners.empty());
}

// A run measurement's updates announced to the window together each reach the trend with their own
// sample, standing where the energy data has them; an update without its integration part reaches
// neither. (The view once charted the newest sample once per update: 3, 3, 3 here.)
TEST_F(LiftViewTest, EveryUpdateOfAMeasurementReachesTheTrendWithItsOwnSample)
{
    fakes::FakeDevice device;
    view->SetSource(&device);
    view->OnCommand(201, nullptr, nullptr);
    ASSERT_TRUE(view->RunningTest()) << (boxes.empty() ? "" : boxes.back());
    ASSERT_NE(view->EnergyRow(), nullptr);
    const auto update = Update;
    testkit::Capture& capture = view->Run()->capture();
    // The three frames are handed over without running any event in between, so their notices to
    // the window pile up and are handled together.
    capture.OnFrame(update(1, true));
    capture.OnFrame(update(2, false));
    capture.OnFrame(update(3, true));
    chart::IWaveRow* row = view->EnergyRow();
    ASSERT_TRUE(Until([&] { return row->GetSampleCount(0) >= 2; }));
    // The wait above ends at two samples or more. Running the events once more gives a surplus
    // sample the chance to arrive before the exact count is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(row->GetSampleCount(0), 2);
    std::vector<double> shown;
    for (unsigned i = 0; i < 2; ++i) {
        double x = 0, y = 0;
        row->GetSample(0, i, &x, &y);
        shown.push_back(y);
    }
    // The frame with 2 has no energy part, so it may appear neither as a value nor as a gap
    // between 1 and 3.
    EXPECT_EQ(shown, (std::vector<double>{1, 3}));
    // The view goes while it measures, before its device: the run's session stops the view.
    view->Release();
    view = nullptr;
    EXPECT_EQ(device.calls.back(), L"RemoveDisplay");
    EXPECT_TRUE(device.listeners.empty());
}

// Stopping either measurement is no lost link, also where the test's view is the last on the device and
// its stop disconnects the device (the device tells its listeners at once): no "网络已断开!" follows, and
// the measurement counts as done.
TEST_F(LiftViewTest, StoppingAMeasurementIsNoLostLink)
{
    fakes::FakeDevice device;
    view->SetSource(&device);
    struct Case {
        int start, stop;
        bool (CLiftEnergyView::*done)() const;
    };
    // Both measurements go through the same steps; the member pointer selects which of them must
    // count as done afterwards.
    for (const Case& c :
         {Case{201, 202, &CLiftEnergyView::RunDone}, Case{203, 204, &CLiftEnergyView::StandbyDone}}) {
        boxes.clear();
        view->OnCommand(c.start, nullptr, nullptr);
        ASSERT_EQ(device.views.size(), 1u) << c.start << (boxes.empty() ? "" : boxes.back());
        view->Run()->capture().OnFrame(Update(1, true));
        QCoreApplication::processEvents();
        view->OnCommand(c.stop, nullptr, nullptr);
        // The stop acts within the command itself: the device's view is gone before any event has
        // run.
        ASSERT_TRUE(device.views.empty()) << c.stop;
        // A message box posted by mistake would open while these events run, so they must come
        // before the count.
        QCoreApplication::processEvents();
        EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "电梯能效: 网络已断开!"), 0) << c.stop;
        EXPECT_FALSE(view->RunningTest() || view->StandbyTest()) << c.stop;
        EXPECT_TRUE((view->*c.done)()) << c.stop;
        // The run may still be winding down after the stop, and the next start needs an idle one.
        ASSERT_TRUE(Until([&] { return !view->Run()->Active(); })) << c.stop;
    }
    // A link lost while measuring is still told.
    boxes.clear();
    view->OnCommand(201, nullptr, nullptr);
    ASSERT_TRUE(view->RunningTest());
    device.Raise(DevEvent::Disconnected);
    EXPECT_TRUE(Until([&] { return !boxes.empty() && boxes.back() == "电梯能效: 网络已断开!"; }));
    EXPECT_FALSE(view->RunningTest());
    view->Release();
    view = nullptr;
}

TEST_F(LiftViewTest, OnlyTheAnalyserFamilyIsListenedTo)
{
    fakes::FakeDevice device;
    // This model gets no listeners, unlike the fake's default model with its two.
    device.model = L"QW46";
    view->SetSource(&device);
    EXPECT_TRUE(device.listeners.empty());
    view->SetTestFlags(true, false);
    // Asked to close while a test runs: Cancel keeps it open and sends nothing.
    wm::SetAsker([](const wm::Question&) { return wm::IDCANCEL; });
    // With the question cancelled the answer is 2, while a view that may close gives 0 in the test
    // above.
    EXPECT_EQ(view->CanClose(0, 0), 2);
    EXPECT_TRUE(device.calls.empty());
    view->Release();
    view = nullptr;
}

TEST(LiftPlugin, ExportsTheViewWithItsRibbon)
{
    // RTLD_NODELETE keeps the module mapped after dlclose, so anything it registered with the
    // process while loading still points at valid code.
    void* module = ::dlopen(LIFT_STAGE "/Liftgauge.so", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_TRUE(module) << ::dlerror();
    using Export = int (*)(const wchar_t*, ViewPluginDesc*);
    // dlsym knows no types, so this signature has to be kept in step with the exported function by
    // hand.
    auto getInterface = reinterpret_cast<Export>(::dlsym(module, "GetInterface"));
    ASSERT_TRUE(getInterface);
    // The first argument selects the kind of query: a name without a description gives 0, while a
    // null name fills the description and gives 1.
    EXPECT_EQ(getInterface(L"电梯能效视图", nullptr), 0);
    ViewPluginDesc desc{};
    ASSERT_EQ(getInterface(nullptr, &desc), 1);
    EXPECT_EQ(std::wstring(desc.name), L"电梯能效视图");
    EXPECT_EQ(desc.kind, 1);
    EXPECT_TRUE(desc.create);
    ASSERT_TRUE(desc.toolbar);
    ToolbarInfo info{};
    ASSERT_EQ(desc.toolbar(&info), 1);
    ASSERT_TRUE(info.ribbon);
    const std::wstring ribbon = info.ribbon;
    for (const wchar_t* caption : {L"配置向导", L"开始运行测量", L"停止待机测量", L"数据分析", L"导出证书"})
        EXPECT_NE(ribbon.find(caption), std::wstring::npos) << QString::fromWCharArray(caption).toStdString();
    ASSERT_TRUE(info.image);
    EXPECT_EQ(info.image->width(), 320);
    ::dlclose(module);
}

TEST(LiftWaitDialog, ProgressStandsAtEachStageAndEndsFullWithDone)
{
    CWaitDlg dialog;
    std::vector<std::pair<int, QString>> seen;
    // The window passes each message on to the dialog and then records what the dialog shows,
    // giving one entry per message in the order they were posted.
    wm::QtWindow window([&](wm::UINT message, wm::WPARAM, wm::LPARAM) -> wm::LRESULT {
        switch (message) {
        case WM_LIFT_EVAL_STEP:
            dialog.Step();
            break;
        case WM_LIFT_CERT_STAGE:
            dialog.ShowCertificateStage();
            break;
        case WM_LIFT_TABLE_STAGE:
            dialog.ShowTableStage();
            break;
        case WM_LIFT_EVAL_DONE:
            dialog.Finish();
            break;
        }
        seen.emplace_back(dialog.Position(), dialog.Text());
        return 0;
    });
    const wm::HWND hwnd = window.hwnd();
    dialog.SetTask(
        [hwnd] {
            // The job only posts messages and never touches the dialog itself; the widgets are
            // changed in the window's handler.
            for (wm::UINT m : {WM_LIFT_EVAL_STEP, WM_LIFT_CERT_STAGE, WM_LIFT_TABLE_STAGE, WM_LIFT_EVAL_DONE})
                wm::PostMessage(hwnd, m, 0, 0);
        },
        4);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    // Step moves the bar to 1, the certificate stage changes only the text, the table stage stands
    // at 2, and the end jumps straight to the full 4.
    const std::vector<std::pair<int, QString>> expected = {{1, QStringLiteral("正在进行数据分析:")},
                                                           {1, QStringLiteral("正在生成能效等级证书:")},
                                                           {2, QStringLiteral("正在创建分析表格:")},
                                                           {4, QStringLiteral("完成")}};
    EXPECT_EQ(seen, expected);
    // Closed: the stages change nothing more.
    dialog.Step();
    EXPECT_EQ(dialog.Position(), 4);
}

TEST(LiftWaitDialog, NeitherEscapeNorClosingEndsItWhileTheJobRuns)
{
    CWaitDlg dialog;
    std::promise<void> release;
    // A shared_future can be copied along with the job's lambda, which a plain future cannot.
    std::shared_future<void> released = release.get_future().share();
    bool openAfterEscape = false;
    wm::QtWindow window([&](wm::UINT message, wm::WPARAM, wm::LPARAM) -> wm::LRESULT {
        if (message == WM_LIFT_EVAL_STEP) {
            // The job is under way: the user presses Escape and closes the dialog.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // sendEvent delivers the key at once, so the dialog has already dealt with it when
            // close() follows and its visibility is read.
            QCoreApplication::sendEvent(&dialog, &escape);
            dialog.close();
            openAfterEscape = dialog.isVisible();
            // The job is let go only after the visibility has been noted, so the dialog cannot
            // have been ended by the final message at that point.
            release.set_value();
        } else if (message == WM_LIFT_EVAL_DONE) {
            dialog.Finish();
        }
        return 0;
    });
    const wm::HWND hwnd = window.hwnd();
    dialog.SetTask(
        [hwnd, released] {
            wm::PostMessage(hwnd, WM_LIFT_EVAL_STEP, 0, 0);
            released.wait();
            wm::PostMessage(hwnd, WM_LIFT_EVAL_DONE, 0, 0);
        },
        4);
    // Escape or closing would have made exec() return Rejected; Accepted shows that the job's end
    // closed the dialog.
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(openAfterEscape);
    EXPECT_EQ(dialog.Text(), QStringLiteral("完成"));
}
