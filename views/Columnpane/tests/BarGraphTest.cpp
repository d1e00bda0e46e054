// The bar-graph pane offscreen: the order range rules, the strips' places and the bars drawn from a frame.
#include "views/Columnpane/BarGraphCtrl.h"
#include "views/Columnpane/BarGraphView.h"

#include "app/scpi/PmMeasureData.h"
#include "chart/IChartRow.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

class QtEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[16] = "ColumnpaneTests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};
[[maybe_unused]] testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new QtEnvironment);

int Bars(const columnpane::ColumnpaneImpl& v, int k)
{
    return v.Row(k) ? v.Row(k)->GetChannelCount() : -1;
}

TEST(BarGraph, OrderRangeKeepsAtLeastTenOrders)
{
    columnpane::ColumnpaneImpl v;
    EXPECT_EQ(Bars(v, 0), 50);
    struct Step {
        bool start;
        int value;
        bool accepted;
        int wantStart, wantEnd;
    } steps[] = {
        {true, 41, true, 41, 50},   {true, 42, false, 41, 50}, {true, 1, true, 1, 50},
        {false, 40, true, 1, 40},   {true, 35, true, 35, 44},  {false, 43, false, 35, 44},
        {false, 51, false, 35, 44}, {true, 0, false, 35, 44},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.value);
        EXPECT_EQ(s.start ? v.ChooseStart(s.value) : v.ChooseEnd(s.value), s.accepted);
        EXPECT_EQ(v.StartOrder(), s.wantStart);
        EXPECT_EQ(v.EndOrder(), s.wantEnd);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(Bars(v, k), s.wantEnd - s.wantStart + 1);
    }
}

TEST(BarGraph, HidingAStripMovesTheOthersUp)
{
    columnpane::ColumnpaneImpl v;
    columnpane::BarGraphCtrl ctrl(&v);
    v.SetControlPane(&ctrl);
    ctrl.Build();
    v.ShowStrip(0, false);
    ctrl.RefreshStripTexts();
    EXPECT_EQ(v.Row(0), nullptr);
    EXPECT_EQ(v.StripAt(0).index, -1);
    EXPECT_EQ(v.StripAt(1).index, 0);
    EXPECT_EQ(v.StripAt(2).index, 1);
    EXPECT_EQ(ctrl.item(0, columnpane::BarGraphCtrl::kStripText)->text(), QString());
    EXPECT_EQ(ctrl.item(1, columnpane::BarGraphCtrl::kStripText)->text(), QStringLiteral("分屏一"));
    EXPECT_EQ(ctrl.item(2, columnpane::BarGraphCtrl::kStripText)->text(), QStringLiteral("分屏二"));
}

TEST(BarGraph, BarsFollowTheFramesHarmonicTable)
{
    columnpane::ColumnpaneImpl v;
    Utility::SmartPtr<qw40::MeasureData> frame(new qw40::MeasureData(1));
    frame->harmonics.resize(1);
    auto& table = frame->harmonics[0].table;
    for (int n = 1; n <= 50; ++n) {
        table[n - 1][0] = 230.0 / n;                  // U
        table[n - 1][1] = n == 3 ? 9.91e37 : 5.0 / n; // I, order 3 not measured
    }
    v.SetStripElement(1, 0); // strip 1 starts on element 2
    v.HandOver(frame);
    v.Refresh();
    double top = 0, bottom = 0;
    for (int n = 1; n <= 50; ++n) {
        v.Row(0)->GetBarValues(static_cast<unsigned>(n - 1), &top, &bottom);
        EXPECT_DOUBLE_EQ(top, 230.0 / n) << n;
        v.Row(1)->GetBarValues(static_cast<unsigned>(n - 1), &top, &bottom);
        EXPECT_DOUBLE_EQ(top, n == 3 ? 0.0 : 5.0 / n) << n;
    }
    // Strip 2 still reads element 3, which a one-element meter lacks: all its bars stay at 0 and its range
    // stays the default.
    for (int n = 1; n <= 50; ++n) {
        v.Row(2)->GetBarValues(static_cast<unsigned>(n - 1), &top, &bottom);
        EXPECT_EQ(top, 0.0);
    }
    double lo = 0, hi = 0;
    v.Row(0)->GetXRange(&lo, &hi);
    EXPECT_DOUBLE_EQ(hi, 230.0 * 1.1);
    EXPECT_DOUBLE_EQ(lo, -230.0 * 1.1 / 10);
    v.Row(2)->GetXRange(&lo, &hi);
    EXPECT_EQ(lo, -50);
    EXPECT_EQ(hi, 50);
}

} // namespace
