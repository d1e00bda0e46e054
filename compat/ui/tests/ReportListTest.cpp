// The cells of the report lists under the offscreen platform: where the paint manager puts the check
// glyphs, which clicks toggle a check (one pixel beside the glyph does nothing), the pictures it draws from
// the skin's strip, the fixed row height and the number cell's edit.
#include "compat/ui/CCheckRecordItem.h"
#include "compat/ui/CGroupRecord.h"
#include "compat/ui/CRecordItemNumber.h"
#include "compat/ui/CReportPaintManager.h"
#include "compat/ui/CReportRows.h"
#include "compat/ui/CReportTreeCheck.h"
#include "compat/ui/ReportControl.h"

#include "base/ProgramFolder.h"
#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <vector>

using namespace compat::ui;

namespace {

const auto* const kEnvironment =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("CompatUiReportListTests"));

TEST(ReportPaintManager, GlyphPlacesAndPictures)
{
    // A cell at x 100 of the control's viewport (the list's scroll already applied), 30 pixels wide.
    const QRect cell(100, 40, 30, 20);
    struct Case {
        bool treeMode, centred;
        int column, depth, left;
    } const cases[] = {
        {false, false, 0, 0, 104}, // the indent
        {false, false, 0, 2, 104}, // no tree mode: depth does not count
        {true, false, 0, 0, 104},  // tree mode, top level
        {true, false, 0, 1, 124},  // tree mode, below the top level: 20 more
        {false, true, 0, 0, 109},  // centred in the 30 pixels
        {false, false, 2, 0, 109}, // a column other than 0 is centred
    };
    for (const Case& c : cases) {
        CReportPaintManager paint({0, 2}, 4, c.treeMode, c.centred);
        const QRect glyph = paint.GlyphRect(cell, c.column, c.depth);
        EXPECT_EQ(glyph, QRect(c.left, 43, 12, 12)) << c.treeMode << c.centred << c.column << c.depth;
    }
    CReportPaintManager paint({0, 2}, 4, false, false);
    EXPECT_EQ(paint.CaptionRect(cell), QRect(116, 42, 14, 18));
    EXPECT_EQ(CReportPaintManager::GlyphIndex(true, true), 3);
    EXPECT_EQ(CReportPaintManager::GlyphIndex(false, true), 2);
    EXPECT_EQ(CReportPaintManager::GlyphIndex(true, false), 4);
    EXPECT_EQ(CReportPaintManager::GlyphIndex(false, false), 4);
    EXPECT_FALSE(paint.IsFixedRowHeight());
}

// A flat list of two group records: display check, caption, filter check (30 pixels), two limit columns.
struct List {
    List()
    {
        control.setRootIsDecorated(false);
        control.AddColumn(QStringLiteral("显示"), 80);
        control.AddColumn(QStringLiteral("数据项"), 300);
        control.AddColumn(QStringLiteral("条件过滤"), 30);
        control.AddColumn(QStringLiteral("最小值"), 300);
        auto paint = std::make_unique<CReportPaintManager>(std::vector<int>{0, 2}, 4, false, false);
        paint->SetFixedRowHeight();
        control.SetPaintManager(std::move(paint));
        for (int k = 0; k < 2; ++k) {
            auto* record =
                control.AddRecord(std::make_unique<CGroupRecord>(QStringLiteral("单元%1").arg(k + 1), 4));
            for (CCheckRecordItem* check : {record->GetFirstCheckItem(), record->GetSecondCheckItem()})
                check->SetClickCallback([this](CCheckRecordItem& item, int tag) {
                    clicks.push_back({tag, item.IsChecked()});
                });
            records.push_back(record);
        }
        records[1]->GetSecondCheckItem()->DisableCheck();
        records[1]->SetSecondCheck(true);
        control.resize(300, 120);
        control.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&control));
    }
    QRect Cell(int record, int column) const
    {
        return control.GetCellRect(records[static_cast<size_t>(record)], column);
    }
    void Click(QPoint point) { QTest::mouseClick(control.viewport(), Qt::LeftButton, Qt::NoModifier, point); }

    ReportControl control;
    std::vector<CGroupRecord*> records;
    std::vector<std::pair<int, bool>> clicks;
};

TEST(ReportList, OnlyClicksInsideTheGlyphToggleAndTellTheList)
{
    List list;
    const QRect first = list.Cell(0, 0);
    EXPECT_EQ(first.height(), 20); // the fixed row height
    const int y = first.top() + 8;
    // Column 0: glyph columns left + 4 .. left + 15; 3 pixels below the top down to the bottom.
    struct Case {
        QPoint point;
        bool toggles;
    } const cases[] = {
        {{first.left() + 3, y}, false},
        {{first.left() + 16, y}, false},
        {{first.left() + 4, first.top() + 2}, false},
        {{first.left() + 4, y}, true},
        {{first.left() + 15, first.bottom()}, true},
    };
    for (const Case& c : cases) {
        const size_t before = list.clicks.size();
        const bool was = list.records[0]->GetFirstCheck();
        list.Click(c.point);
        EXPECT_EQ(list.clicks.size() - before, c.toggles ? 1u : 0u) << c.point.x() << "," << c.point.y();
        EXPECT_EQ(list.records[0]->GetFirstCheck(), c.toggles ? !was : was);
    }
    // Column 2, 30 pixels wide: the glyph is centred, left + 9 .. left + 20.
    const QRect filter = list.Cell(0, 2);
    ASSERT_EQ(filter.width(), 30);
    list.Click({filter.left() + 8, filter.top() + 8});
    list.Click({filter.left() + 21, filter.top() + 8});
    EXPECT_FALSE(list.records[0]->GetSecondCheck());
    list.Click({filter.left() + 9, filter.top() + 8});
    EXPECT_TRUE(list.records[0]->GetSecondCheck());
    ASSERT_FALSE(list.clicks.empty());
    EXPECT_EQ(list.clicks.back(), (std::pair<int, bool>{1, true}));

    // Scrolled 10 pixels to the right, the glyph of column 0 is 10 pixels further left.
    const QRect unscrolled = list.Cell(1, 0);
    list.control.horizontalScrollBar()->setValue(10);
    ASSERT_EQ(list.control.horizontalScrollBar()->value(), 10);
    const int row = unscrolled.top() + 8;
    list.Click({unscrolled.left() + 4, row}); // where the glyph's first column was: now its 11th
    EXPECT_TRUE(list.records[1]->GetFirstCheck());
    list.Click({unscrolled.left() + 15 - 10 + 1, row}); // one beyond the moved glyph
    EXPECT_TRUE(list.records[1]->GetFirstCheck());
    list.Click({unscrolled.left() + 4 - 10, row});
    EXPECT_FALSE(list.records[1]->GetFirstCheck());
}

TEST(ReportList, GlyphsComeFromTheSkinsStrip)
{
    const QImage strip(
        QString::fromStdString(Utility::JoinPath(Utility::GetProgramFolder(), "skin/misc/controls.png")));
    ASSERT_GE(strip.width(), 60) << "the build draws skin/misc/controls.png";
    List list;
    list.control.resize(900, 120);
    list.records[0]->SetFirstCheck(true);
    const QImage shot = list.control.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto same = [&](QPoint at, int picture) {
        // The picture over the row's background (white where the strip is transparent enough to see).
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                const QColor p = strip.pixelColor(picture * 12 + x, y);
                if (p.alpha() != 255)
                    continue;
                if (shot.pixelColor(at + QPoint(x, y)).rgb() != p.rgb())
                    return false;
            }
        return true;
    };
    const QRect first = list.Cell(0, 0), second = list.Cell(1, 0), filter = list.Cell(1, 2);
    EXPECT_TRUE(same({first.left() + 4, first.top() + 3}, 3));   // ticked
    EXPECT_TRUE(same({second.left() + 4, second.top() + 3}, 2)); // cleared
    EXPECT_FALSE(same({second.left() + 4, second.top() + 3}, 3));
    EXPECT_TRUE(same({filter.left() + 9, filter.top() + 3}, 4)); // disabled, though ticked
}

TEST(ReportList, ANumberCellTakesTheLeadingNumberOfTheTypedText)
{
    struct Case {
        const char* typed;
        double value;
    } const cases[] = {{"10", 10}, {" 1.23456", 1.23456}, {"+5x", 5}, {"-3e1", -30}, {"abc", 0}, {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CRecordItemNumber::ParseNumber(QString::fromUtf8(c.typed)), c.value) << c.typed;

    ReportControl control;
    control.AddColumn(QStringLiteral("最小值"), 100);
    auto* record = control.AddRecord(std::make_unique<ReportRecord>());
    auto* number = record->AddItem(std::make_unique<CRecordItemNumber>(0.0));
    EXPECT_EQ(number->GetCaption(), QStringLiteral("0.0000"));
    std::vector<double> told;
    control.SetValueChangedHandler(
        [&](ReportRecordItem& item) { told.push_back(static_cast<CRecordItemNumber&>(item).GetValue()); });
    control.resize(200, 80);
    control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
    const QRect cell = control.GetCellRect(record, 0);
    QTest::mouseClick(control.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    auto* edit = qobject_cast<QLineEdit*>(control.GetEditor(record, 0));
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("12.345678"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !control.GetEditor(record, 0); }));
    EXPECT_EQ(told, (std::vector<double>{12.345678}));
    EXPECT_EQ(number->GetCaption(), QStringLiteral("12.3457"));
}

struct CheckReports final : ICheckChangedNotify {
    void OnCheckChanged(const ItemChangeInfo& info) override { seen.push_back(info); }
    std::vector<ItemChangeInfo> seen;
};

TEST(ReportRows, TheSelectionAndChannelChecksHitOnlyTheirGlyph)
{
    const QRect cell(100, 40, 30, 20);
    CReportItemCheck centred;
    CWaveCheckRecordItem wave(QStringLiteral("U1"), 4, false);
    EXPECT_EQ(centred.HitRect(cell), QRect(QPoint(109, 43), QPoint(120, 59)));
    EXPECT_EQ(wave.HitRect(cell), QRect(QPoint(104, 43), QPoint(115, 59)));

    ReportControl control;
    control.setRootIsDecorated(false);
    control.AddColumn(QStringLiteral("导出"), 30);
    control.AddColumn(QStringLiteral("测试项"), 80);
    control.AddColumn(QStringLiteral("单位"), 80);
    auto* row = control.AddRecord(std::make_unique<CHarmCfgRecord>(1));
    CheckReports reports;
    row->GetCheck()->SetTarget(0, 7, &reports);
    control.resize(300, 80);
    control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
    const QRect first = control.GetCellRect(row, 0);
    QTest::mouseClick(control.viewport(), Qt::LeftButton, Qt::NoModifier,
                      {first.left() + 8, first.top() + 8});
    QTest::mouseClick(control.viewport(), Qt::LeftButton, Qt::NoModifier,
                      {first.left() + 21, first.top() + 8});
    EXPECT_FALSE(row->GetCheck()->IsChecked());
    QTest::mouseClick(control.viewport(), Qt::LeftButton, Qt::NoModifier,
                      {first.left() + 9, first.top() + 8});
    EXPECT_TRUE(row->GetCheck()->IsChecked());
    ASSERT_EQ(reports.seen.size(), 1u);
    EXPECT_EQ(reports.seen[0].value, 1);
    EXPECT_EQ(reports.seen[0].row, 7);
    // A disabled selection check ignores clicks.
    row->GetCheck()->DisableCheck();
    QTest::mouseClick(control.viewport(), Qt::LeftButton, Qt::NoModifier,
                      {first.left() + 12, first.top() + 8});
    EXPECT_TRUE(row->GetCheck()->IsChecked());
    EXPECT_EQ(reports.seen.size(), 1u);
}

TEST(ReportRows, ReadyMadeRowsAndTheirDropDowns)
{
    CHarmCfgRecord harmonics(1), iec(2), none(3);
    ASSERT_EQ(harmonics.GetItemCombo()->GetItemCount(), 17);
    EXPECT_EQ(harmonics.GetItemCombo()->GetCaption(), QStringLiteral("U()")); // the smallest value, shown
    harmonics.GetItemCombo()->SetCurSel(16);
    EXPECT_EQ(harmonics.GetItemCombo()->GetCaption(), QStringLiteral("Phdf()"));
    harmonics.GetItemCombo()->SetCurSel(5);
    EXPECT_EQ(harmonics.GetItemCombo()->GetCaption(), QStringLiteral("λ()"));
    ASSERT_EQ(iec.GetItemCombo()->GetItemCount(), 8);
    iec.GetItemCombo()->SetCurSel(7);
    EXPECT_EQ(iec.GetItemCombo()->GetCaption(), QStringLiteral("IIp100"));
    EXPECT_EQ(none.GetItemCombo()->GetItemCount(), 0);
    EXPECT_TRUE(none.GetItemCombo()->GetCaption().isEmpty());

    // SetCurSel with -1 or the number of entries changes nothing; a cleared combo shows nothing and a
    // second ShowComboButton adds no second button.
    CReportItemCombox* item = iec.GetItemCombo();
    for (const int refused : {-1, 8, 100})
        item->SetCurSel(refused);
    EXPECT_EQ(item->GetSelectedValue(), 7);
    item->ClearComboItems();
    EXPECT_EQ(item->GetSelectedValue(), -1);
    item->ShowComboButton();
    item->ShowComboButton();
    EXPECT_EQ(item->GetSelectedValue(), -1);
    EXPECT_TRUE(item->HasComboButton());
    EXPECT_TRUE(item->GetCaption().isEmpty());

    // Order combos: six kinds from the start, the start's row and value; the start moves on by six.
    ItemChangeInfo start{3, 10, 2};
    harmonics.BindOrderCombos(start, nullptr);
    EXPECT_EQ(start.kind, 16);
    for (int k = 0; k < 6; ++k) {
        const CReportItemCombox* order = harmonics.GetOrderCombos()[static_cast<size_t>(k)];
        EXPECT_EQ(order->GetInfo().kind, 10 + k);
        EXPECT_EQ(order->GetInfo().row, 2);
        EXPECT_EQ(order->GetSelectedValue(), 3);
    }

    CChannelRecord channel(QStringLiteral("U1"), RGB(255, 0, 0), 4, 2, 1, true, false);
    EXPECT_EQ(channel.GetItemCount(), 3);
    EXPECT_TRUE(channel.GetCheck()->IsChecked());
    EXPECT_EQ(channel.GetChannel(), 2);
    EXPECT_EQ(channel.GetKind(), 1);
    channel.SetColor(RGB(0, 128, 255));
    EXPECT_EQ(channel.GetColor(), RGB(0, 128, 255));
    EXPECT_FALSE(channel.GetColorItem()->IsColorVisible());
}

// A trend-list tree: a group row at the top level whose check stands for two rows below it, drawn by a
// tree-mode paint manager.
struct TreeList {
    TreeList()
    {
        control.AddColumn(QStringLiteral("显示"), 60);
        control.AddColumn(QStringLiteral("趋势项"), 70);
        control.SetTreeColumn(1);
        auto paint = std::make_unique<CReportPaintManager>(std::vector<int>{0}, 4, true, false);
        control.SetPaintManager(std::move(paint));
        group = control.AddRecord(std::make_unique<CReportPropertyGroup>(nullptr, 4, true, &reports));
        for (int k = 0; k < 2; ++k) {
            auto row = std::make_unique<ReportRecord>();
            rows.push_back(row->AddItem(std::make_unique<CReportTreeCheck>(group->GetCheck(), 4, k == 0)));
            rows.back()->SetTarget(0, k, &reports);
            row->AddItem(std::make_unique<ReportRecordItem>(QStringLiteral("趋势%1").arg(k + 1)));
            group->AddChildRecord(std::move(row));
        }
        group->setExpanded(true);
        control.resize(300, 120);
        control.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&control));
    }
    QRect Cell(const ReportRecordItem* item) const { return control.GetCellRect(item->GetRecord(), 0); }
    void Click(QPoint point) { QTest::mouseClick(control.viewport(), Qt::LeftButton, Qt::NoModifier, point); }

    ReportControl control;
    CheckReports reports;
    CReportPropertyGroup* group;
    std::vector<CReportTreeCheck*> rows;
};

TEST(ReportList, TreeChecksHitTheirGlyphAndFollowOnlyTheirOwnParent)
{
    TreeList list;
    ASSERT_EQ(list.group->GetItemCount(), 7);
    CReportTreeCheck* group = list.group->GetCheck();
    group->SetChecked(true); // as the list sets it after filling
    // Column 0 is no tree column, so its cells do not move with the depth: the glyph of a row below the
    // top level lies 20 pixels further right (left + 24 .. left + 35), the group's at left + 4.
    const QRect row = list.Cell(list.rows[1]), top = list.Cell(group);
    ASSERT_EQ(row.left(), top.left());
    struct Case {
        QPoint point;
        bool toggles;
    } const cases[] = {
        {{row.left() + 4, row.top() + 8}, false},  // where a top-level glyph would be
        {{row.left() + 23, row.top() + 8}, false}, // one pixel left of the glyph
        {{row.left() + 36, row.top() + 8}, false}, // one pixel right of it
        {{row.left() + 24, row.top() + 2}, false}, // one pixel above it
        {{row.left() + 24, row.top() + 3}, true},  {{row.left() + 35, row.bottom()}, true},
    };
    for (const Case& c : cases) {
        const size_t before = list.reports.seen.size();
        const bool was = list.rows[1]->IsChecked();
        list.Click(c.point);
        EXPECT_EQ(list.reports.seen.size() - before, c.toggles ? 1u : 0u)
            << c.point.x() << "," << c.point.y();
        EXPECT_EQ(list.rows[1]->IsChecked(), c.toggles ? !was : was);
    }
    // The tree-mode paint manager draws the glyph where the click counts.
    const QImage strip(
        QString::fromStdString(Utility::JoinPath(Utility::GetProgramFolder(), "skin/misc/controls.png")));
    const QImage shot = list.control.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int same = 0, opaque = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const QColor p = strip.pixelColor(2 * 12 + x, y);
            if (p.alpha() != 255)
                continue;
            ++opaque;
            same += shot.pixelColor(row.left() + 24 + x, row.top() + 3 + y).rgb() == p.rgb();
        }
    EXPECT_GT(opaque, 0);
    EXPECT_EQ(same, opaque);

    // Row 0 is ticked, row 1 cleared: unchecking row 0 clears the group without telling it.
    list.reports.seen.clear();
    list.Click({row.left() + 24, list.Cell(list.rows[0]).top() + 8});
    EXPECT_FALSE(list.rows[0]->IsChecked());
    EXPECT_FALSE(group->IsChecked());
    ASSERT_EQ(list.reports.seen.size(), 1u);
    EXPECT_EQ(list.reports.seen[0].row, 0);
    EXPECT_EQ(list.reports.seen[0].value, 0);
    // Ticking a row ticks the group again.
    list.Click({row.left() + 24, row.top() + 8});
    EXPECT_TRUE(group->IsChecked());
    // A click on the group's glyph (left + 4) reports {0, -999, 0} and leaves its rows to the list.
    list.reports.seen.clear();
    list.Click({top.left() + 4, top.top() + 8});
    EXPECT_FALSE(group->IsChecked());
    EXPECT_TRUE(list.rows[1]->IsChecked());
    ASSERT_EQ(list.reports.seen.size(), 1u);
    EXPECT_EQ(list.reports.seen[0].kind, kGroupCheckKind);
    EXPECT_EQ(list.reports.seen[0].value, 0);
}

} // namespace
