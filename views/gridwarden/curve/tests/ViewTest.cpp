// The characteristic-curve test's view offscreen inside its plug-in object, on a QW760 of the simulator
// (a jump of channel 1 from 1000 W to 5000 W at frame 5): a pause in the middle of the settling wait keeps
// the frames it counted, frames whose lambda the instrument marks invalid reach no state, and a restart
// empties the table and the comparison chart's test points but keeps the characteristic; a wiring group as
// the source is judged on its sums, and a group the wiring does not form refuses the start.

#include "app/device/QwDevice.h"
#include "app/device/tests/AnalyserBench.h"
#include "app/shell/sdk/IView.h"
#include "chart/IWaveRow.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "tests/support/OffscreenQt.h"
#include "views/gridwarden/GridwardenImpl.h"
#include "views/gridwarden/core/CharacterCurve.h"
#include "views/gridwarden/curve/CharacterCurveReportView.h"
#include "views/gridwarden/curve/CureCompareWaveView.h"
#include "views/gridwarden/curve/CurveTestStatusDlg.h"
#include "views/gridwarden/curve/CurveTestView.h"
#include "views/gridwarden/tests/PluginOnSim.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;
namespace wm = compat::winmsg;
using namespace std::chrono_literals;

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(
    new support::OffscreenQt<wm::QtMessageLayer>("GridwardenCurveViewTests"));

// Runs the event loop until the condition holds or the limit passes (a failure bound, not a pace).
// The curve runs wait longer than the suite's usual 30 s.
bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 60s)
{
    return support::PumpUntil(condition, limit);
}

std::string Scenario(const char* name, const char* text)
{
    const fs::path file = fs::path(std::getenv("ORVIX_DATA_DIR")) / name;
    std::ofstream(file) << text;
    return file.string();
}

std::string JumpScenario()
{
    return Scenario("curve-jump.json", R"({"rate": 250, "segments": [
        {"frame": 0, "U": [230], "P": [1000], "lambda": [1.0]},
        {"frame": 5, "P": [5000]}]})");
}

// The curve test's view inside its plug-in object on the simulator, attached as the host attaches it.
struct CurveViewOnSim : gridwarden::test::PluginOnSim<gridwarden::CurveTestView> {
    explicit CurveViewOnSim(const std::string& scenario = JumpScenario())
        : PluginOnSim(3, {"--elements", "4", "--scenario", scenario})
    {
    }
    const CurvePromptInfo& prompt() { return view->dataProcess().promptInfo(); }
    int waitCount() { return view->dataProcess().currentState()->runCount; }
    int kind() { return view->dataProcess().currentState()->kind; }
};

TEST(CurveView, PausedOrInvalidFramesLeaveTheSettlingWaitWhereItWas)
{
    CurveViewOnSim s;
    ASSERT_TRUE(s.created);
    ASSERT_NE(s.view, nullptr);
    s.Command(1100);
    ASSERT_EQ(s.view->testState(), 1);
    // The jump is seen and the wait has counted a frame or two: pause there.
    ASSERT_TRUE(PumpUntil([&] { return s.kind() == ITestState::kWaiting && s.waitCount() >= 1; }))
        << "frames taken " << s.view->framesTaken() << ", rows " << s.prompt().rows.size();
    s.Command(1101);
    ASSERT_EQ(s.view->testState(), 2);
    QCoreApplication::processEvents();
    ASSERT_EQ(s.kind(), ITestState::kWaiting);
    const int counted = s.waitCount();
    ASSERT_LT(counted, 8);
    ASSERT_EQ(s.prompt().rows.size(), 1u);
    EXPECT_EQ(s.prompt().rows[0].hopText, L"1000.00W -> 5000.00W");

    // Paused: frames go by, the wait stays.
    const int taken = s.view->framesTaken();
    const int delivered = s.counter.frames.load();
    ASSERT_TRUE(PumpUntil([&] { return s.counter.frames.load() >= delivered + 3; }));
    EXPECT_EQ(s.view->framesTaken(), taken);
    EXPECT_EQ(s.waitCount(), counted);

    // Resumed with lambda marked invalid by the instrument: taken into the block, counted by no state.
    ASSERT_EQ(s.bench.Tell(":SIMulator:INVAlid 1,lambda"), 0);
    s.Command(1100);
    ASSERT_EQ(s.view->testState(), 1);
    const int resumed = s.view->framesTaken();
    ASSERT_TRUE(PumpUntil([&] { return s.view->framesTaken() >= resumed + 4; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(s.kind(), ITestState::kWaiting);
    EXPECT_EQ(s.waitCount(), counted);
    EXPECT_EQ(s.prompt().rowCount, 0);

    // Valid again: the wait goes on from where it was and the row is judged.
    ASSERT_EQ(s.bench.Tell(":SIMulator:INVAlid:CLEar"), 0);
    ASSERT_TRUE(PumpUntil([&] { return s.prompt().rowCount == 1; }));
    const CurveTestRow row = s.prompt().rows[0];
    EXPECT_NEAR(row.P, 5000, 0.01);
    EXPECT_NEAR(row.lambda, 1.0, 1e-6);
    EXPECT_EQ(row.hasCharacteristic, 1);
    EXPECT_EQ(row.conforms, 1);

    // The table and the comparison chart show it; a restart empties both but keeps the characteristic.
    auto* report = s.view->ReportView();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->GetRecord(1)->GetItem(0)->GetCaption(), QStringLiteral("1000.00W -> 5000.00W"));
    chart::IWaveRow* compare = s.view->CompareView()->row();
    EXPECT_EQ(compare->GetSampleCount(s.view->CompareView()->testTrace()), 1);
    const int curvePoints = compare->GetSampleCount(s.view->CompareView()->characteristicTrace());
    EXPECT_EQ(curvePoints, static_cast<int>(CharacterCurve::Instance().points().size()));
    s.Command(1102);
    ASSERT_EQ(s.view->testState(), 0);
    s.Command(1100);
    ASSERT_EQ(s.view->testState(), 1);
    EXPECT_EQ(report->GetRecord(1)->GetItem(0)->GetCaption(), QString());
    EXPECT_EQ(compare->GetSampleCount(s.view->CompareView()->testTrace()), 0);
    EXPECT_EQ(compare->GetSampleCount(s.view->CompareView()->characteristicTrace()), curvePoints);
    EXPECT_TRUE(s.prompt().rows.empty());
    s.Command(1102);
}

// The source a wiring group: the three-phase group of elements 1 to 3 (the simulator's 3P4W) is judged on its
// sums, which no single channel shows; a group the wiring does not form refuses the start with its box.
TEST(CurveView, AWiringGroupIsJudgedOnItsSums)
{
    CurveViewOnSim s(Scenario("curve-group.json", R"({"rate": 250, "segments": [
        {"frame": 0, "U": [230, 230, 230, 230], "P": [1000, 400, 600, 300], "lambda": [1.0, 1.0, 1.0, 1.0]},
        {"frame": 5, "P": [5000]}]})"));
    ASSERT_TRUE(s.created);
    ASSERT_NE(s.view, nullptr);
    auto* combo = s.view->StatusDialog()->findChild<QComboBox*>(QStringLiteral("1021"));
    ASSERT_NE(combo, nullptr);
    const int sumA = combo->findText(QStringLiteral("∑A"));
    ASSERT_GE(sumA, 0) << combo->count();
    combo->setCurrentIndex(sumA);
    ASSERT_EQ(s.view->StatusDialog()->settings().sourceKind, 1);
    ASSERT_EQ(s.view->StatusDialog()->settings().sourceIndex, 0);

    s.Command(1100);
    ASSERT_EQ(s.view->testState(), 1);
    ASSERT_TRUE(PumpUntil([&] { return s.prompt().rowCount == 1; }))
        << "frames taken " << s.view->framesTaken() << ", rows " << s.prompt().rows.size();
    const CurveTestRow row = s.prompt().rows[0];
    // 1000 + 400 + 600 W before, 5000 + 400 + 600 W after; element 4 is outside the group.
    EXPECT_EQ(row.hopText, L"2000.00W -> 6000.00W");
    EXPECT_NEAR(row.P, 6000, 0.05);
    EXPECT_NEAR(row.S, 6000, 0.05);
    EXPECT_NEAR(row.lambda, 1.0, 1e-6);
    EXPECT_NEAR(row.Q, 0, 0.05);
    EXPECT_TRUE(s.bench.Boxes().empty());

    // Every element on its own: no group any more, the next start is refused and nothing runs.
    ASSERT_EQ(s.bench.Tell(":INPut:WIRing 1P2W,1P2W,1P2W,1P2W"), 0);
    s.Command(1102);
    s.Command(1100);
    EXPECT_EQ(s.view->testState(), 0);
    ASSERT_EQ(s.bench.Boxes().size(), 1u);
    EXPECT_EQ(s.bench.Boxes().back(), L"不存在接线组∑A,请正确设置接线方式。");
    // The last test's rows stay until a start that runs.
    EXPECT_EQ(s.prompt().rowCount, 1);
}

} // namespace
