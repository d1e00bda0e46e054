// The over-frequency and asymmetry views offscreen inside their plug-in object on a QW760 of the simulator,
// attached as the host attaches them: a stop and a new start empty the table, the chart and the steps; the
// channel list is filled once, from the device information; a wiring group read as S1 gives the group's
// apparent power. Expected powers come from the scenario's numbers, summed by hand.

#include "app/device/QwDevice.h"
#include "app/device/tests/AnalyserBench.h"
#include "app/shell/sdk/IToolbar.h"
#include "app/shell/sdk/IView.h"
#include "base/TickCount.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "tests/support/OffscreenQt.h"
#include "views/gridwarden/GridwardenImpl.h"
#include "views/gridwarden/asymmetry/AsymmetryReportView.h"
#include "views/gridwarden/asymmetry/CAsymmetryStatusDlg.h"
#include "views/gridwarden/asymmetry/CAsymmetryTestView.h"
#include "views/gridwarden/asymmetry/CAsymmetryWaveView.h"
#include "views/gridwarden/overfrequency/COverFrequencyTestView.h"
#include "views/gridwarden/overfrequency/OverFreReportView.h"
#include "views/gridwarden/overfrequency/OverFreStatusDlg.h"
#include "views/gridwarden/overfrequency/OverFreWave.h"
#include "views/gridwarden/tests/PluginOnSim.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;
namespace wm = compat::winmsg;
using namespace std::chrono_literals;

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(
    new support::OffscreenQt<wm::QtMessageLayer>("GridwardenOverFreAsymmetryPluginTests"));

using support::PumpUntil;

// Elements 1 to 4 draw 1000, 2000, 3000 and 4000 W at lambda 1 from 230 V; 50.7 Hz on every element.
fs::path WriteScenario()
{
    const fs::path path =
        fs::temp_directory_path() / ("gridwarden-plugin-" + std::to_string(::getpid()) + ".json");
    std::ofstream(path)
        << R"({"segments": [{"t": 0, "U": [230, 230, 230, 230], "P": [1000, 2000, 3000, 4000],)"
        << R"( "lambda": [1, 1, 1, 1], "f": [50.7, 50.7, 50.7, 50.7]}]})";
    return path;
}

// The scenario's file, written before the simulator starts and removed after it stopped.
struct ScenarioFile {
    ~ScenarioFile() { fs::remove(path); }
    fs::path path = WriteScenario();
};

// Test `index` of the plug-in on a simulated QW760 with four elements.
template <class View> struct ViewOnSim : ScenarioFile, gridwarden::test::PluginOnSim<View> {
    explicit ViewOnSim(int index)
        : gridwarden::test::PluginOnSim<View>(index, {"--elements", "4", "--scenario", path.string()})
    {
    }
};

QString Cell(const compat::ui::ReportControl& table, int row, int column)
{
    return table.GetRecord(row)->GetItem(column)->GetCaption();
}

TEST(OverFrequencyView, AStopAndAStartEmptyTheTableTheChartAndTheSteps)
{
    ViewOnSim<gridwarden::COverFrequencyTestView> s(1);
    ASSERT_TRUE(s.created);
    ASSERT_NE(s.view, nullptr);
    OverFreStatusDlg* dialog = s.view->StatusDialog();
    // The channels of the device information the view was given, once.
    auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("1021"));
    ASSERT_NE(combo, nullptr);
    ASSERT_GT(s.view->channelCount(), 0);
    EXPECT_EQ(combo->count(), s.view->channelCount());

    s.Command(1100);
    ASSERT_EQ(s.view->testState(), 1);
    // Step 1 accepted a minute ago: the next frame is judged and fixes the base power of channel 1.
    OverFreSettings edited = s.view->Settings().Copy();
    edited.step = 1;
    edited.stepTick = static_cast<std::uint32_t>(Utility::GetTickCount32() - 60000u);
    s.view->Settings().Take(edited);
    const OverFreSettings& settings = s.view->Settings().Get();
    OverFreReportView* table = s.view->ReportView();
    ASSERT_TRUE(PumpUntil([&] { return !Cell(*table, 1, 1).isEmpty(); }))
        << "frames taken " << s.view->framesTaken() << ", processed "
        << s.view->dataProcess().promptInfo().frameCount << ", text "
        << QString::fromStdWString(s.view->dataProcess().promptInfo().text).toStdString();
    EXPECT_EQ(Cell(*table, 1, 1), QStringLiteral("1000.0000 W"));
    EXPECT_EQ(Cell(*table, 1, 4), QStringLiteral("是"));
    EXPECT_NEAR(s.view->dataProcess().promptInfo().frequency, 50.7, 1e-3);
    EXPECT_GT(s.view->WaveView()->sampleCount(OverFreWave::kMeasured), 0);

    s.Command(1102);
    ASSERT_EQ(s.view->testState(), 0);
    // Kept until the next start.
    EXPECT_FALSE(Cell(*table, 1, 1).isEmpty());
    s.Command(1100);
    ASSERT_EQ(s.view->testState(), 1);
    EXPECT_EQ(settings.step, 0);
    for (int c = 1; c < 5; ++c)
        EXPECT_TRUE(Cell(*table, 1, c).isEmpty()) << c;
    EXPECT_EQ(Cell(*table, 1, 0), QStringLiteral("50.2Hz"));
    EXPECT_TRUE(s.view->dataProcess().promptInfo().stepRows.empty());
    EXPECT_EQ(s.view->WaveView()->sampleCount(OverFreWave::kUpper), 0);
    // Frames of the new run at step 0 only settle; the rows begin again with step 1.
    const int samples = s.view->WaveView()->sampleCount(OverFreWave::kMeasured);
    ASSERT_TRUE(
        PumpUntil([&] { return s.view->WaveView()->sampleCount(OverFreWave::kMeasured) > samples + 1; }));
    EXPECT_TRUE(s.view->dataProcess().promptInfo().stepRows.empty());
    s.Command(1102);
}

TEST(AsymmetryView, AWiringGroupAsS1IsReadAsTheGroupsApparentPower)
{
    ViewOnSim<gridwarden::CAsymmetryTestView> s(2);
    ASSERT_TRUE(s.created);
    ASSERT_NE(s.view, nullptr);
    CAsymmetryStatusDlg* dialog = s.view->StatusDialog();
    auto* s1 = dialog->findChild<QComboBox*>(QStringLiteral("1031"));
    auto* s3 = dialog->findChild<QComboBox*>(QStringLiteral("1033"));
    ASSERT_NE(s1, nullptr);
    // The channels and then the wiring groups of the device information.
    const int channels = s.view->channelCount();
    ASSERT_GE(channels, 4);
    ASSERT_GE(s.view->groupCount(), 1);
    ASSERT_EQ(s1->count(), channels + s.view->groupCount());
    EXPECT_EQ(s1->itemText(channels), QStringLiteral("∑A"));
    s1->setCurrentIndex(channels);
    s3->setCurrentIndex(3);
    EXPECT_EQ(dialog->settings().useGroup[0], 1);

    s.Command(1100);
    ASSERT_EQ(s.view->testState(), 1);
    ASSERT_TRUE(PumpUntil([&] { return s.view->WaveView()->sampleCount(CAsymmetryWaveView::kS1) >= 2; }));
    const AsymmetryPromptInfo& info = s.view->dataProcess().promptInfo();
    // ∑A gathers elements 1 to 3: 1000 + 2000 + 3000 VA; S2 is channel 2, S3 channel 4.
    EXPECT_NEAR(info.s1, 6000, 1.0);
    EXPECT_NEAR(info.s2, 2000, 0.5);
    EXPECT_NEAR(info.s3, 4000, 0.5);
    EXPECT_NEAR(info.maxUnbalance, 4000, 1.0);
    s.Command(1102);
}

// The suite's tick runs faster for one test and is put back after it.
struct TickScale {
    explicit TickScale(unsigned n) { Utility::SetTickScale(n); }
    ~TickScale() { Utility::SetTickScale(1); }
};

// The connections and disconnections a device announces, counted on its thread.
struct LinkEvents {
    explicit LinkEvents(IDevice& device) : device(device)
    {
        ids[0] = device.Subscribe(DevEvent::Connected, [this](void*) { ++connected; });
        ids[1] = device.Subscribe(DevEvent::Disconnected, [this](void*) { ++disconnected; });
    }
    ~LinkEvents()
    {
        for (const std::string& id : ids)
            device.Unsubscribe(id);
    }
    IDevice& device;
    std::string ids[2];
    std::atomic<int> connected{0}, disconnected{0};
};

// The five minutes end the test by themselves, the analyser still reading for the view: a new start takes
// the same link on, without a disconnection or a connection, and takes frames again.
TEST(AsymmetryView, AStartAfterTheTestEndedByItselfKeepsTheLink)
{
    const TickScale fast(25);
    ViewOnSim<gridwarden::CAsymmetryTestView> s(2);
    ASSERT_TRUE(s.created);
    ASSERT_NE(s.view, nullptr);
    auto* status = s.view->StatusDialog()->findChild<QLabel*>(QStringLiteral("1020"));
    ASSERT_NE(status, nullptr);
    s.Command(1100);
    ASSERT_EQ(s.view->testState(), 1);
    ASSERT_TRUE(PumpUntil([&] { return s.view->testState() == 0; }, 180s))
        << "progress " << s.view->dataProcess().promptInfo().progress;
    ASSERT_TRUE(PumpUntil([&] { return status->text().startsWith(QStringLiteral("测试结束")); }));
    // S1, S2 and S3 are 1000, 2000 and 3000 VA: 2000 VA apart at most.
    EXPECT_EQ(status->text(), QStringLiteral("测试结束,测试通过"));
    ASSERT_TRUE(s.bench.device.IsConnected());

    LinkEvents events(s.bench.device);
    s.Command(1100);
    ASSERT_EQ(s.view->testState(), 1);
    const int taken = s.view->framesTaken();
    ASSERT_TRUE(PumpUntil([&] { return s.view->framesTaken() >= taken + 3; }));
    EXPECT_EQ(s.view->testState(), 1);
    EXPECT_EQ(events.disconnected.load(), 0);
    EXPECT_EQ(events.connected.load(), 0);
    EXPECT_TRUE(s.bench.device.IsConnected());
    s.Command(1102);
}

TEST(GridTestSettings, EveryViewKeepsItsOwnSettingsRecord)
{
    // Two views of each test, before their panes exist (no dialog has handed anything back yet): what one
    // takes leaves the other's defaults alone.
    gridwarden::COverFrequencyTestView overFrequency[2];
    OverFreSettings power = overFrequency[0].Settings().Copy();
    power.useGroup = 1;
    power.index = 3;
    power.maxPower = 5000;
    overFrequency[0].Settings().Take(power);
    EXPECT_EQ(overFrequency[1].Settings().Get().useGroup, 0);
    EXPECT_EQ(overFrequency[1].Settings().Get().index, 1);
    EXPECT_EQ(overFrequency[1].Settings().Get().maxPower, 0.0);
    EXPECT_EQ(overFrequency[0].Settings().Get().index, 3);

    gridwarden::CAsymmetryTestView asymmetry[2];
    AsymmetrySettings elements = asymmetry[0].Settings().Copy();
    elements.index[0] = 5;
    asymmetry[0].Settings().Take(elements);
    EXPECT_EQ(asymmetry[1].Settings().Get().index[0], 0);

    // With their panes, each status dialog hands the user's choice back to its own view only.
    QWidget parent;
    parent.resize(1200, 800);
    gridwarden::CAsymmetryTestView* shown[2] = {new gridwarden::CAsymmetryTestView,
                                                new gridwarden::CAsymmetryTestView};
    for (auto* view : shown)
        view->Create(&parent);
    auto* s2 = shown[0]->StatusDialog()->findChild<QComboBox*>(QStringLiteral("1032"));
    ASSERT_NE(s2, nullptr);
    ASSERT_GT(s2->count(), 3);
    s2->setCurrentIndex(3);
    EXPECT_EQ(shown[0]->Settings().Get().index[1], 3);
    EXPECT_EQ(shown[1]->Settings().Get().index[1], 1);
    EXPECT_EQ(shown[1]->StatusDialog()->settings().index[1], 1);
}

} // namespace
