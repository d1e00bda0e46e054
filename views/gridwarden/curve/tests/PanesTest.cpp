// The characteristic-curve test's three result panes offscreen: the table's captions, texts and growth,
// the comparison chart's traces over curve changes and restarts, and the live charts' band.

#include "chart/IWaveRow.h"
#include "tests/support/OffscreenQt.h"
#include "views/gridwarden/core/CharacterCurve.h"
#include "views/gridwarden/core/CurveTestRecords.h"
#include "views/gridwarden/curve/CCurveTestWaveView.h"
#include "views/gridwarden/curve/CharacterCurveReportView.h"
#include "views/gridwarden/curve/CureCompareWaveView.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>

namespace {

// Feeds the three result panes hand-built records, with no instrument and no running test, and
// reads back the captions and samples they then hold. JudgedRow builds finished table rows, which
// go to the panes inside a CurvePromptInfo; there rowCount, not the length of rows, says how many
// are finished. CharacterCurve::Instance() is shared by the whole process, so a test whose
// expectations depend on the curve sets it first. The Qt environment is registered during static
// initialisation because googletest must know it before the tests run.
const auto* const kQt =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("GridwardenCurvePaneTests"));

// Pairs of P/PEMax and lambda, ascending: 1 up to half of PEMax, then a straight fall to 0.9 at
// PEMax. At 0.9 this gives 1 - 0.1 * 0.4 / 0.5 = 0.92, the value used below.
const std::vector<CurvePoint> kDefaultCurve = {{0, 1}, {0.2, 1}, {0.5, 1}, {1, 0.9}};

// A missing record gives an empty list, which differs from the eleven empty texts of an unused
// record, so the comparison fails instead of the test crashing.
QStringList RowTexts(CharacterCurveReportView& table, int row)
{
    QStringList out;
    compat::ui::ReportRecord* record = table.GetRecord(row);
    for (int c = 0; record && c < record->GetItemCount(); ++c)
        out << record->GetItem(c)->GetCaption();
    return out;
}

// A negative lambdaChar stands for a P the curve does not cover: hasCharacteristic becomes 0 and
// both deviations -1. Otherwise the deviations are absolute differences, e.g. 7300.5 - 7284.5695 =
// 15.9305 var.
CurveTestRow JudgedRow(const wchar_t* hop, double P, double S, double lambda, double lambdaChar, double Q,
                       double qChar, int conforms)
{
    CurveTestRow r;
    r.hopText = hop;
    r.P = P;
    r.S = S;
    r.lambda = lambda;
    r.Q = Q;
    r.conforms = conforms;
    r.hasCharacteristic = lambdaChar >= 0 ? 1 : 0;
    r.lambdaChar = lambdaChar;
    r.qChar = qChar;
    r.lambdaDiff = lambdaChar >= 0 ? std::abs(lambda - lambdaChar) : -1;
    r.qDiff = lambdaChar >= 0 ? std::abs(Q - qChar) : -1;
    return r;
}

TEST(CurveReport, CaptionsRowsAndGrowth)
{
    CharacterCurveReportView table;
    // One caption record and ten for results, so the row at index i is shown in record i + 1.
    ASSERT_EQ(table.GetRecordCount(), 11);
    EXPECT_EQ(RowTexts(table, 0),
              (QStringList{"P跳变", "P测量值", "P/PEMax", "S测量值", "Lamda测量值", "Lamda特征线指定值",
                           "Lamda偏差", "Q测量值", "Q特征线指定值", "Q偏差", "是否符合特征线"}));

    CurvePromptInfo info;
    // The characteristic Q is P * sqrt(1 / lambda² - 1), here 17100 * 0.425998 = 7284.5695 var.
    info.rows.push_back(
        JudgedRow(L"14250.00W -> 17100.00W", 17100, 18587.3, 0.92, 0.92, 7300.5, 7284.569495929102, 1));
    info.rows.push_back(JudgedRow(L"19000.00W -> 20000.00W", 20000, 22222.2, 0.9, -1, 9700, -1, 0));
    info.rowCount = 2;
    // The second argument is PEMax, the divisor of the third column: 17100 / 19000 = 0.9000 and
    // 20000 / 19000 = 1.0526, which lies past the curve's end at 1.
    table.FillRows(&info, 19000);
    EXPECT_EQ(RowTexts(table, 1),
              (QStringList{"14250.00W -> 17100.00W", "17100.0000 W", "0.9000", "18587.3000 VA", "0.92000",
                           "0.92000", "0.00000", "7300.5000 var", "7284.5695 var", "15.9305 var", "符合"}));
    EXPECT_EQ(RowTexts(table, 2),
              (QStringList{"19000.00W -> 20000.00W", "20000.0000 W", "1.0526", "22222.2000 VA", "0.90000",
                           "不存在", "不存在", "9700.0000 var", "不存在", "不存在", "不符合"}));
    EXPECT_EQ(RowTexts(table, 3), QStringList(11, QString()));

    // Twelve rows: the twelfth needs a thirteenth record, and a row being verified is not shown.
    for (int i = 2; i < 13; ++i)
        info.rows.push_back(JudgedRow(L"x", 1000 * i, 1000 * i, 1, 1, 0, 0, 1));
    // The list now holds thirteen rows but only twelve count as finished. From index 2 on, row i
    // has P = 1000 * i, so record 12 shows index 11 with 11000 W; showing the last row too would
    // take fourteen records.
    info.rowCount = 12;
    table.FillRows(&info, 19000);
    ASSERT_EQ(table.GetRecordCount(), 13);
    EXPECT_EQ(RowTexts(table, 12)[1], "11000.0000 W");
    // Records added later are tinted like the first eleven (odd rows).
    EXPECT_EQ(table.GetRecord(11)->GetItem(0)->GetCaption(), "x");

    // A start empties every text below the captions; the records stay, the captions too.
    table.ClearRows();
    EXPECT_EQ(table.GetRecordCount(), 13);
    for (int r = 1; r < 13; ++r)
        EXPECT_EQ(RowTexts(table, r), QStringList(11, QString())) << r;
    EXPECT_EQ(RowTexts(table, 0)[0], "P跳变");
}

TEST(CurveCompare, FollowsTheCurveAndTakesEachFinishedRowOnce)
{
    // Set before the view is built, since its constructor must pick up the current curve without
    // waiting for a change.
    CharacterCurve::Instance().SetPoints(kDefaultCurve);
    CureCompareWaveView view;
    chart::IWaveRow* row = view.row();
    ASSERT_NE(row, nullptr);
    // Good only until the next curve change, which may replace the trace; the id is asked for
    // again after each one.
    const int firstCurve = view.characteristicTrace();
    EXPECT_EQ(row->GetSampleCount(firstCurve), 4);
    double x = 0;
    double y = 0;
    ASSERT_EQ(row->GetSample(firstCurve, 3, &x, &y), 1);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(y, 0.9);

    CurvePromptInfo info;
    info.rows.push_back(JudgedRow(L"a", 17100, 0, 0.92, 0.92, 0, 0, 1));
    // The row is already in the list while rowCount still leaves it out.
    info.rowCount = 0;
    view.AddTestPoint(&info, 19000); // the row is still being verified
    EXPECT_EQ(row->GetSampleCount(view.testTrace()), 0);
    info.rowCount = 1;
    view.AddTestPoint(&info, 19000);
    view.AddTestPoint(&info, 19000); // the same row published again
    ASSERT_EQ(row->GetSampleCount(view.testTrace()), 1);
    ASSERT_EQ(row->GetSample(view.testTrace(), 0, &x, &y), 1);
    // The point is (P/PEMax, measured lambda), so 17100 / 19000 = 0.9.
    EXPECT_DOUBLE_EQ(x, 0.9);
    EXPECT_DOUBLE_EQ(y, 0.92);

    // A changed curve replaces the characteristic (the row keeps two traces); an empty one leaves it empty.
    CharacterCurve::Instance().SetPoints({});
    // No event loop has run since SetPoints: the view is told within the call. Two channels also
    // show that the old trace was removed, not left beside the new one.
    EXPECT_EQ(row->GetChannelCount(), 2);
    EXPECT_EQ(row->GetSampleCount(view.characteristicTrace()), 0);
    CharacterCurve::Instance().SetPoints(kDefaultCurve);
    const int curve = view.characteristicTrace();
    EXPECT_EQ(row->GetSampleCount(curve), 4);

    // A start: a fresh, empty test trace; the characteristic stays.
    view.ClearTestCurve();
    EXPECT_EQ(row->GetChannelCount(), 2);
    EXPECT_EQ(row->GetSampleCount(view.testTrace()), 0);
    EXPECT_EQ(view.characteristicTrace(), curve);
    EXPECT_EQ(row->GetSampleCount(curve), 4);
}

// The inner scope ends the view's life before the curve changes. SUCCEED checks nothing; reaching
// it is the result.
TEST(CurveCompare, LeavesTheCurveObserversWhenDestroyed)
{
    {
        CureCompareWaveView view;
    }
    // Would reach a destroyed view otherwise.
    CharacterCurve::Instance().SetPoints(kDefaultCurve);
    SUCCEED();
}

TEST(CurveLiveCharts, TheBandOnlyWhereTheCurveCoversP)
{
    CharacterCurve::Instance().SetPoints(kDefaultCurve);
    CCurveTestWaveView view;
    // Qt holds back the resize event of a hidden widget, so the view is shown first for the pane
    // geometry checked below.
    view.show();
    view.resize(800, 300);
    CurveTestSettings settings;
    // At P = 17100 the characteristic Q is 7284.57 var, and the deviation of 50 puts the band at
    // 7234.57 and 7334.57. The measured Q of 7300 plays no part in it.
    settings.maxPower = 19000;
    settings.qDeviation = 50;
    CurvePromptInfo info;
    info.elapsedSeconds = 1.5f;
    info.P = 17100;
    info.Q = 7300;
    info.S = 18587;
    info.lambda = 0.92;
    view.AddPoints(info, settings);
    info.elapsedSeconds = 2.5f;
    info.P = 20000; // beyond the curve: no band
    view.AddPoints(info, settings);

    chart::IWaveRow* power = view.powerRow();
    chart::IWaveRow* reactive = view.reactiveRow();
    // Measured traces take both points; the three band traces checked below take only the first,
    // as 20000 W is 1.0526 of PEMax.
    for (int id : {view.pTrace(), view.sTrace(), view.lambdaTrace()})
        EXPECT_EQ(power->GetSampleCount(id), 2) << id;
    EXPECT_EQ(reactive->GetSampleCount(view.qTrace()), 2);
    double x = 0;
    double y = 0;
    for (const auto& [id, expected] :
         {std::pair{view.qCharTrace(), 7284.569495929102}, std::pair{view.qUpperTrace(), 7334.569495929102},
          std::pair{view.qLowerTrace(), 7234.569495929102}}) {
        ASSERT_EQ(reactive->GetSampleCount(id), 1) << id;
        reactive->GetSample(id, 0, &x, &y);
        // The time axis comes from a float, hence the comparison in float precision.
        EXPECT_FLOAT_EQ(x, 1.5);
        EXPECT_NEAR(y, expected, 1e-6);
    }
    // The two panes halve the 800 pixels with no gap between them.
    EXPECT_EQ(view.findChild<QWidget*>("pane1")->geometry(), QRect(0, 0, 400, 300));
    EXPECT_EQ(view.findChild<QWidget*>("pane2")->geometry(), QRect(400, 0, 400, 300));

    view.ClearData();
    EXPECT_EQ(power->GetSampleCount(view.pTrace()), 0);
    EXPECT_EQ(reactive->GetSampleCount(view.qCharTrace()), 0);
}

} // namespace
