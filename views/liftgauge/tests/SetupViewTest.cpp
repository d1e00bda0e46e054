// The wizard's measurement page offscreen on a simulated QW760 of four elements: the element tabs and data
// units it builds from the instrument, the wiring chooser's choice and refusal, and the copies of one
// element's ranges to an element on another current-range list.
#include "app/device/IDevController.h"
#include "app/device/QwDevice.h"
#include "app/device/tests/AnalyserBench.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/Watchdog.h"
#include "views/liftgauge/LiftDialogs.h"
#include "views/liftgauge/LiftEnergyView.h"
#include "views/liftgauge/LiftSetup.h"
#include "views/liftgauge/core/Channels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QAbstractButton>
#include <QTabWidget>
#include <QTimer>

#include <thread>

using namespace liftgauge;
using namespace std::chrono_literals;
namespace wm = compat::winmsg;

namespace {

const auto* const kQt =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<wm::QtMessageLayer>("LiftgaugeSetupTests"));

using Bench = devtest::AnalyserBench<device::QwDevice>;

QStringList Items(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Clicks the chooser's picture of that wiring name once the chooser is open.
void ClickPictureWhenOpen(CMeasureSet& page, const QString& name)
{
    QTimer::singleShot(0, &page, [&page, name] {
        auto* picture = page.WireTypeDialog()->findChild<QAbstractButton*>(name);
        ASSERT_NE(picture, nullptr);
        picture->click();
    });
}

// The page opened on a connected instrument whose elements are wired as single elements: the page starts
// from the instrument's own wiring.
struct PageOnSim {
    explicit PageOnSim(const char* cards)
        : bench({"--elements", "4", "--cards", cards}, L"analyser", L"QW760", 1)
    {
        connected = bench.Connect();
        const std::int32_t single[7] = {};
        if (auto* c = sdk::QueryAs<device::IDevController>(&bench.device, IID_DEV_CONTROLLER))
            connected = connected && c->SetInputWiring(single, 4) == 0;
        page.Bind(&settings, &bench.device, 4);
        page.resize(700, 560);
        page.show();
        page.initializePage();
    }
    Bench bench;
    bool connected = false;
    LIFT_TEST_SETTINGS settings;
    CMeasureSet page;
};

} // namespace

TEST(LiftMeasurePage, ThreePhaseOnElementOneGroupsThreeAndAFourthStaysAlone)
{
    Watchdog watchdog(120s, "the measurement page's wiring");
    PageOnSim s("5A,5A,5A,5A");
    EXPECT_EQ(s.page.Wiring().wiring, (WiringCodes{}));
    ASSERT_TRUE(s.connected);
    ASSERT_EQ(s.page.Tabs()->count(), 4);
    EXPECT_EQ(s.page.Tabs()->tabText(3), QStringLiteral("单元4"));
    EXPECT_EQ(Items(s.page.DataUnits()), (QStringList{"单元1", "单元2", "单元3", "单元4"}));
    EXPECT_EQ(s.settings.updateRateMs, 250);
    // Element button 1, the 3P4W picture.
    ClickPictureWhenOpen(s.page, QStringLiteral("3P4W"));
    s.page.ChooseWiring(0);
    EXPECT_EQ(s.settings.wiring, (WiringCodes{3, 3, 3, 0, 0, 0, 0}));
    EXPECT_EQ(Items(s.page.DataUnits()), (QStringList{"ΣA", "单元4"}));
    EXPECT_EQ(s.settings.dataUnit, 0);
    s.page.DataUnits()->setCurrentIndex(1);
    EXPECT_EQ(s.settings.dataUnit, 6);
    // Element button 3, 3P4W again: two elements left, refused, and nothing changes.
    ClickPictureWhenOpen(s.page, QStringLiteral("3P4W"));
    s.page.ChooseWiring(2);
    EXPECT_EQ(s.settings.wiring, (WiringCodes{3, 3, 3, 0, 0, 0, 0}));
    const auto boxes = s.bench.Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), L"接线方式有误,请核对后重新设置！");
    EXPECT_EQ(Items(s.page.DataUnits()), (QStringList{"ΣA", "单元4"}));
}

TEST(LiftMeasurePage, UnequalCardsAreNotGroupedWithoutTheMixingFlag)
{
    Watchdog watchdog(120s, "the measurement page's card check");
    PageOnSim s("5A,30A,5A,5A");
    ASSERT_TRUE(s.connected);
    EXPECT_FALSE(s.page.TakeWiring(0, 1)); // 1P3W over a 5 A and a 30 A card
    EXPECT_TRUE(s.page.TakeWiring(2, 1));  // 1P3W over elements 3 and 4, both 5 A
    EXPECT_EQ(s.settings.wiring, (WiringCodes{0, 0, 1, 1, 0, 0, 0}));
    EXPECT_EQ(Items(s.page.DataUnits()), (QStringList{"单元1", "单元2", "ΣA"}));
}

// Element 1 (5 A, list 1) and element 2 (30 A, list 2): the sensor list travels with the copy, and back on
// the direct input each element takes its own list's first range when the lists differ.
TEST(LiftMeasurePage, RangesCopyBetweenAnElementOnTheSensorListAndOneNot)
{
    Watchdog watchdog(120s, "the measurement page's range copies");
    PageOnSim s("5A,30A,5A,5A");
    ASSERT_TRUE(s.connected);
    CChannelSet* first = s.page.ChannelPage(0);
    CChannelSet* second = s.page.ChannelPage(1);
    ASSERT_TRUE(first && second);
    EXPECT_DOUBLE_EQ(s.settings.channels[0].currentRange, 3.0);  // entry 5 of list 1
    EXPECT_DOUBLE_EQ(s.settings.channels[1].currentRange, 30.0); // entry 5 of list 2
    auto* sensor = first->findChild<QComboBox*>(QStringLiteral("6200"));
    auto* secondRanges = second->findChild<QComboBox*>(QStringLiteral("10014"));
    ASSERT_TRUE(sensor && secondRanges);
    s.page.Tabs()->setCurrentIndex(0);
    sensor->setCurrentIndex(1);
    emit sensor->activated(1);
    EXPECT_EQ(first->GetRangeList(), kSensorRangeList);
    s.settings.channels[0].voltageRangeIndex = 4;
    s.page.ApplyRangesToAll();
    EXPECT_EQ(s.settings.channels[1].sensorOn, 1);
    EXPECT_EQ(s.settings.channels[1].currentRangeIndex, 0);
    EXPECT_DOUBLE_EQ(s.settings.channels[1].currentRange, 0.03);
    EXPECT_EQ(s.settings.channels[1].voltageRangeIndex, 4);
    EXPECT_EQ(secondRanges->itemText(0), QStringLiteral("0.0300V"));

    sensor->setCurrentIndex(0);
    emit sensor->activated(0);
    EXPECT_DOUBLE_EQ(s.settings.channels[0].currentRange, 0.01);
    s.page.ApplyRangesToAll();
    EXPECT_EQ(s.settings.channels[1].sensorOn, 0);
    EXPECT_EQ(s.settings.channels[1].currentRangeIndex, 0);
    EXPECT_DOUBLE_EQ(s.settings.channels[1].currentRange, 0.3);
    EXPECT_EQ(secondRanges->itemText(0), QStringLiteral("0.3000A"));
    // Element 3, on list 1 like element 1, takes element 1's range.
    EXPECT_DOUBLE_EQ(s.settings.channels[2].currentRange, 0.01);
}

// The page takes the instrument's wiring as it stands when it opens.
TEST(LiftMeasurePage, ItStartsFromTheInstrumentsWiring)
{
    Watchdog watchdog(120s, "the measurement page's first wiring");
    Bench bench({"--elements", "4"}, L"analyser", L"QW760", 1);
    ASSERT_TRUE(bench.Connect());
    auto* c = sdk::QueryAs<device::IDevController>(&bench.device, IID_DEV_CONTROLLER);
    const std::int32_t wiring[7] = {0, 1, 1, 0};
    ASSERT_EQ(c->SetInputWiring(wiring, 4), 0);
    LIFT_TEST_SETTINGS settings;
    CMeasureSet page;
    page.Bind(&settings, &bench.device, 4);
    page.initializePage();
    EXPECT_EQ(settings.wiring, (WiringCodes{0, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(Items(page.DataUnits()), (QStringList{"单元1", "ΣA", "单元4"}));
}

// The instrument's configuration event comes on the thread that changed a setting: the page takes the new
// wiring only on its own thread, from a copy handed over, never while the event runs.
TEST(LiftMeasurePage, TheDevicesNewWiringReachesThePageOnItsOwnThread)
{
    Watchdog watchdog(120s, "the measurement page's device event");
    PageOnSim s("5A,5A,5A,5A");
    ASSERT_TRUE(s.connected);
    auto* c = sdk::QueryAs<device::IDevController>(&s.bench.device, IID_DEV_CONTROLLER);
    const std::int32_t wiring[7] = {1, 1, 0, 0};
    int result = -1;
    // The wiring is kept quietly; the voltage range that follows announces the settings.
    std::thread other([&] { result = c->SetInputWiring(wiring, 4) + c->SetInputVoltageRange(0, 300.0f); });
    other.join();
    ASSERT_EQ(result, 0);
    // The event has run on the other thread: the page's wiring is still its own until its thread runs.
    EXPECT_EQ(s.page.Wiring().wiring, (WiringCodes{}));
    QCoreApplication::processEvents();
    EXPECT_EQ(s.page.Wiring().wiring, (WiringCodes{1, 1, 0, 0, 0, 0, 0}));
}

// The wizard in the view's room (as LiveViewDemo's window gives it) on a four-element instrument: the
// measurement page with its element tabs fits the wizard's sheet, so every input of the shown element and
// the wizard's Finish button can be seen and reached.
TEST(LiftMeasurePage, FitsTheWizardWithItsButtons)
{
    Watchdog watchdog(120s, "the measurement page in the wizard");
    Bench bench({"--elements", "4", "--cards", "5A,5A,5A,5A"}, L"analyser", L"QW760", 1);
    ASSERT_TRUE(bench.Connect());
    QWidget view;
    view.resize(1100, 608);
    CBackGroundDlg host(&view);
    host.Init(&bench.device, 4, [](int) {});
    view.show();
    CSetPorpertSheet* sheet = host.Sheet();
    sheet->next();
    sheet->next();
    sheet->findChild<QAbstractButton*>(QStringLiteral("10031"))->click();
    sheet->next();
    QCoreApplication::processEvents();
    ASSERT_EQ(sheet->currentId(), 3);
    auto* page = dynamic_cast<CMeasureSet*>(sheet->currentPage());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->Tabs()->count(), 4);
    const QRect room = host.rect();
    const auto inside = [](QWidget* w, QWidget* outer) {
        return outer->rect().contains(QRect(w->mapTo(outer, QPoint(0, 0)), w->size()));
    };
    auto* finish = sheet->findChild<QAbstractButton*>(QStringLiteral("wizard.finish"));
    ASSERT_TRUE(finish->isVisible());
    EXPECT_TRUE(room.contains(QRect(finish->mapTo(&host, QPoint(0, 0)), finish->size())))
        << "finish at " << finish->mapTo(&host, QPoint(0, 0)).y() << " of " << room.height();
    EXPECT_TRUE(inside(sheet, &host)) << sheet->height();
    const QPoint corner = sheet->mapTo(&host, QPoint(0, 0));
    EXPECT_NEAR(corner.y(), (room.height() - sheet->height()) / 2, 1);
    // The last controls of the shown element, on its page inside the tab control, above the buttons.
    QWidget* shown = page->Tabs()->currentWidget();
    for (const char* id : {"10040", "10044", "10042"}) {
        SCOPED_TRACE(id);
        auto* control = shown->findChild<QWidget*>(QString::fromLatin1(id));
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(inside(control, shown));
        EXPECT_TRUE(inside(shown, page->Tabs()));
        EXPECT_LT(control->mapTo(sheet, QPoint(0, control->height())).y(),
                  finish->mapTo(sheet, QPoint(0, 0)).y());
    }
}

// A running test on an analyser that refuses the rate of the set-up (it keeps its old rate and closes its
// link): the view names the setting and the analyser's answer in a warning under the test's title, lets
// the device go and does not start.
TEST(LiftViewSetUp, ASettingTheAnalyserRefusedIsNamedAndTheTestDoesNotStart)
{
    Watchdog watchdog(120s, "the lift view's refused set-up");
    std::vector<std::wstring> boxes;
    Bench bench({"--elements", "4"}, L"analyser", L"QW760", 1);
    ASSERT_TRUE(bench.Connect());
    wm::SetAsker([&boxes](const wm::Question& q) {
        boxes.push_back(q.caption + L": " + q.text);
        return wm::IDOK;
    });
    bench.Tell(":RATE 500MS");
    bench.Tell(":SIMulator:HISTory:CLEar");
    bench.Tell(":SIMulator:FAULt kind=refuse,target=rate");
    QWidget frame;
    frame.resize(1100, 700);
    frame.show();
    auto* view = new CLiftEnergyView;
    view->Create(&frame);
    view->SetSource(&bench.device);
    view->OnCommand(201, nullptr, nullptr);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], L"运行测试: 确认开始测试电梯运行时能耗值？");
    // The answer is the old rate when the analyser's rate is asked again on the opened link, or none when
    // the device's reading found the link closed first.
    const std::wstring warning = boxes[1];
    EXPECT_EQ(warning.rfind(L"运行测试: 仪器未接受设置“更新率”（", 0), 0u)
        << QString::fromStdWString(warning).toStdString();
    EXPECT_TRUE(warning.ends_with(L"），测试未开始！"));
    EXPECT_TRUE(warning.find(L"仪器回读 500，应为 250") != std::wstring::npos ||
                warning.find(L"仪器无应答") != std::wstring::npos);
    EXPECT_FALSE(view->RunningTest());
    EXPECT_NE(view->Page(), 301);
    // The lift view let the device go: only the bench's requester held it.
    if (bench.device.IsConnected()) {
        EXPECT_TRUE(bench.device.Disconnect(L"view"));
    }
    EXPECT_FALSE(bench.device.IsConnected());
    ASSERT_TRUE(bench.device.Connect(L"view"));
    std::string history = bench.Ask(":SIMulator:HISTory?");
    for (char& c : history)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_NE(history.find(":RATE "), std::string::npos) << history; // the refused setting
    EXPECT_EQ(history.find(":INTEGRATE:START"), std::string::npos) << history;
    EXPECT_EQ(bench.Ask(":INTEGrate:STATe?"), "RESET");
    view->Release();
}
