// The asymmetry test's status dialog, result table and chart offscreen: the verdict at the limit, the
// order in which the end of the test reaches the dialog, the element lists filled once without touching
// the settings, and the table's means and maxima.

#include "compat/winmsg/headless/HeadlessWindow.h"
#include "tests/support/OffscreenQt.h"
#include "views/gridwarden/asymmetry/AsymmetryReportView.h"
#include "views/gridwarden/asymmetry/CAsymmetryStatusDlg.h"
#include "views/gridwarden/asymmetry/CAsymmetryWaveView.h"
#include "views/gridwarden/panes/ReportCells.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

namespace {

// The variable exists to make the call run during static initialisation, before the tests start;
// googletest takes ownership of the environment.
const auto* const kQt =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("GridwardenAsymmetryDialogTests"));

// Looks a control up by its object name, which the dialog sets to the id in decimal. A missing one
// is reported with its id and returned as null.
template <class W> W* Control(QWidget& dlg, int id)
{
    W* w = dlg.findChild<W*>(QString::number(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

// The local record is enough, because UpdateTestStatus reads it before returning and keeps no
// pointer to it.
void Status(CAsymmetryStatusDlg& dlg, int state, int channels = 0, int groups = 0)
{
    const TestStatusInfo info{state, channels, groups};
    dlg.UpdateTestStatus(&info);
}

// elapsed and minuteRows keep their defaults, as the dialog does not read them.
AsymmetryPromptInfo Record(double s1, double s2, double s3, double maxUnbalance, int progress)
{
    AsymmetryPromptInfo info;
    info.text = L"测试进行中..";
    info.s1 = s1;
    info.s2 = s2;
    info.s3 = s3;
    info.maxUnbalance = maxUnbalance;
    info.progress = progress;
    return info;
}

// The three cases lie at, just above and well above the limit of 4600, so the first proves that
// the limit itself passes.
TEST(CAsymmetryStatusDlg, TheEndReachesTheDialogAsStoppedAndThenAsTheVerdict)
{
    struct Case {
        double maxUnbalance;
        const char* verdict;
    } cases[] = {
        {4600.0, "测试结束,测试通过"}, {4600.01, "测试结束,测试不通过!"}, {5000, "测试结束,测试不通过!"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxUnbalance);
        CAsymmetryStatusDlg dlg;
        Status(dlg, 1);
        const AsymmetryPromptInfo info = Record(10000, 10000, 14000, c.maxUnbalance, 100);
        // The data process tells the dialog first; the view then stops the test at 100 %.
        dlg.UpdateAsymmetry(&info);
        Status(dlg, 0);
        // UpdateAsymmetry has only queued its display so far, so the reset made by the stop is
        // what shows here.
        EXPECT_EQ(Control<QLabel>(dlg, 1020)->text(), "测试未开始");
        EXPECT_EQ(Control<QLabel>(dlg, 9097)->text(), "0%");
        // Delivers the queued OnPromptReady, which writes the verdict over the reset.
        QCoreApplication::processEvents();
        EXPECT_EQ(Control<QLabel>(dlg, 1020)->text(), c.verdict);
        EXPECT_EQ(Control<QLabel>(dlg, 9097)->text(), "100%");
        EXPECT_EQ(Control<QProgressBar>(dlg, 9300)->value(), 100);
    }
}

// The expected differences are |10000 - 12500.5| = 2500.5, |12500.5 - 9000| = 3500.5 and |10000 -
// 9000| = 1000. At progress 19 the record's own text is shown instead of a verdict.
TEST(CAsymmetryStatusDlg, ShowsTheFrameAndItsDifferences)
{
    CAsymmetryStatusDlg dlg;
    EXPECT_EQ(Control<QLabel>(dlg, 1020)->text(), "测试未开始");
    const AsymmetryPromptInfo info = Record(10000, 12500.5, 9000, 3500.5, 19);
    dlg.UpdateAsymmetry(&info);
    QCoreApplication::processEvents();
    const struct {
        int id;
        const char* text;
    } expect[] = {{1023, "10000.0000"}, {1024, "12500.5000"}, {1025, "9000.0000"}, {1026, "2500.5000"},
                  {1027, "3500.5000"},  {1028, "1000.0000"},  {1030, "3500.5000"}};
    for (const auto& e : expect)
        EXPECT_EQ(Control<QLineEdit>(dlg, e.id)->text(), e.text) << e.id;
    EXPECT_EQ(Control<QLabel>(dlg, 9097)->text(), "19%");
    EXPECT_EQ(Control<QLabel>(dlg, 1020)->text(), "测试进行中..");
}

TEST(CAsymmetryStatusDlg, TheElementListsFillOnceAndLeaveTheSettingsToTheUser)
{
    CAsymmetryStatusDlg dlg;
    QComboBox* combos[3] = {Control<QComboBox>(dlg, 1031), Control<QComboBox>(dlg, 1032),
                            Control<QComboBox>(dlg, 1033)};
    // Before any status arrives the dialog offers its seven built-in channels, and S3 starts on
    // the third.
    EXPECT_EQ(combos[2]->currentText(), "通道3");
    combos[0]->setCurrentIndex(5); // the user picks channel 6 for S1
    EXPECT_EQ(dlg.settings().index[0], 5);

    // The first idle status replaces the lists: three channels and two groups make five entries,
    // with the groups at positions 3 and 4.
    Status(dlg, 0, 3, 2);
    for (int n = 0; n < 3; ++n) {
        ASSERT_EQ(combos[n]->count(), 5);
        EXPECT_EQ(combos[n]->itemText(3), "∑A");
        EXPECT_EQ(combos[n]->itemText(4), "∑B");
        EXPECT_EQ(combos[n]->currentIndex(), n);
    }
    // The boxes now show entry n, yet the user's earlier choice of channel 6 is still in the
    // settings.
    EXPECT_EQ(dlg.settings().index[0], 5);
    EXPECT_EQ(dlg.settings().useGroup[0], 0);

    // With signals active again, entry 3 is "∑A", stored as group index 0; entry 4 below is "∑B",
    // stored as 1.
    combos[0]->setCurrentIndex(3);
    EXPECT_EQ(dlg.settings().useGroup[0], 1);
    EXPECT_EQ(dlg.settings().index[0], 0);
    combos[2]->setCurrentIndex(4);
    EXPECT_EQ(dlg.settings().useGroup[2], 1);
    EXPECT_EQ(dlg.settings().index[2], 1);

    Status(dlg, 1);
    EXPECT_FALSE(combos[1]->isEnabled());
    Status(dlg, 2);
    EXPECT_EQ(Control<QLabel>(dlg, 1020)->text(), "测试暂停中");
    // The counts differ from the first idle status, but the lists keep their five entries; only
    // the enabled state comes back.
    Status(dlg, 0, 7, 0);
    EXPECT_EQ(combos[1]->count(), 5);
    EXPECT_TRUE(combos[1]->isEnabled());
}

TEST(AsymmetryReportView, FillsTheMinutesAndAfterTheFifthTheTwoMaxima)
{
    AsymmetryReportView table;
    ASSERT_EQ(table.GetRecordCount(), 11);
    const auto caption = [&table](int r, int c) { return table.GetRecord(r)->GetItem(c)->GetCaption(); };
    EXPECT_EQ(caption(0, 5), "第5min均值");
    EXPECT_EQ(caption(10, 0), "300s最大不平衡度 = ");
    AsymmetryPromptInfo info;
    info.maxUnbalance = 5000;
    // Minute unbalances 4000, 4050, 4050, 3000: the first of the equal largest is the one shown.
    info.minuteRows = {{10000, 10000, 14000, 0, 4000, 4000, 4000},
                       {10000, 10000, 14050, 0, 4050, 4050, 4050},
                       {10000, 10000, 14050, 0, 4050, 4050, 4050}};
    // Three minutes fill columns 1 to 3 and leave both maxima empty.
    table.FillRows(&info);
    EXPECT_EQ(caption(3, 2), "14050.0000 VA");
    // Row 4 is the "统计" row, which FillRows leaves out.
    EXPECT_EQ(caption(4, 1), "");
    EXPECT_EQ(caption(8, 3), "4050.0000 VA");
    EXPECT_EQ(caption(9, 1), ""); // not before the fifth minute
    info.minuteRows.push_back({10000, 10000, 13000, 0, 3000, 3000, 3000});
    info.minuteRows.push_back({10000, 10000, 14000, 0, 4000, 4000, 4000});
    // The same record, now with five rows, is written again from the first column on.
    table.FillRows(&info);
    // 4050 is the largest of the minute rows, while the 5000 below comes straight from
    // maxUnbalance; different numbers show that the two rows are not mixed up.
    EXPECT_EQ(caption(9, 1), "4050.0000 VA");
    EXPECT_EQ(caption(10, 1), "5000.0000 VA");
    EXPECT_EQ(caption(6, 5), "4000.0000 VA");
    ASSERT_TRUE(table.GetRecord(9)->GetBackgroundColor().has_value());
    EXPECT_EQ(*table.GetRecord(9)->GetBackgroundColor(), RGB(162, 193, 233));
    // Clearing empties the values but keeps the titles in column 0.
    ClearReportCells(table);
    EXPECT_EQ(caption(9, 1), "");
    EXPECT_EQ(caption(1, 0), "S1");
}

TEST(CAsymmetryWaveView, AddsOnePointPerTraceAndFrame)
{
    CAsymmetryWaveView wave;
    AsymmetryPromptInfo info = Record(1, 2, 3, 2, 0);
    wave.AddFrame(&info);
    info.elapsed = 1;
    wave.AddFrame(&info);
    // Two records must give two points on each trace, the unbalance trace included.
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(wave.sampleCount(t), 2) << t;
    // Hiding one trace must leave the others shown.
    wave.ShowTraceAndRedraw(CAsymmetryWaveView::kS3, false);
    EXPECT_FALSE(wave.traceShown(CAsymmetryWaveView::kS3));
    EXPECT_TRUE(wave.traceShown(CAsymmetryWaveView::kS1));
}

} // namespace
