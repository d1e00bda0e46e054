// The row cells of the control panes under the offscreen platform: a pane of a group row and three rows
// (check box, caption, colour, drop-down, edit), driven by mouse clicks and keys on the report control.
#include "compat/ui/COneRow.h"
#include "compat/ui/CRecordPropertyGroup.h"
#include "compat/ui/ReportControl.h"

#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <optional>
#include <vector>

using namespace compat::ui;

namespace {

const auto* const kEnvironment =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("CompatUiReportTests"));

enum class Kind { Check, Colour, Combo, Text };

struct Report {
    Kind from;
    int value;
    QString text;
    int kind;
    int row;
    friend bool operator==(const Report&, const Report&) = default;
};

void PrintTo(const Report& r, std::ostream* os)
{
    *os << "{" << static_cast<int>(r.from) << ", " << r.value << ", \"" << r.text.toStdString() << "\", "
        << r.kind << ", " << r.row << "}";
}

// Column indexes and type codes of the test pane (a pane uses its column as the type code).
constexpr int kShowColumn = 0, kCaptionColumn = 1, kColourColumn = 2, kItemColumn = 3, kLimitColumn = 4;

// A control pane: a group row "趋势项" and three trend rows, the first two ticked; it notes every report.
class Pane : public ICheckChangedNotify,
             public IColorChangedNotify,
             public IComboChangedNotify,
             public ITextChangedNotify {
public:
    Pane()
    {
        control.AddColumn(QStringLiteral("全选"), 40);
        control.AddColumn(QString(), 85);
        control.AddColumn(QStringLiteral("颜色"), 40, Qt::AlignHCenter);
        control.AddColumn(QStringLiteral("测试项"), 70, Qt::AlignHCenter);
        control.AddColumn(QStringLiteral("上限"), 70, Qt::AlignHCenter);
        control.SetTreeColumn(kCaptionColumn);
        control.SetGridColor(0xE9C1A2);
        group = control.AddRecord(
            std::make_unique<CRecordPropertyGroup>(QStringLiteral("趋势项"), true, false, this));
        for (int i = 0; i < 3; ++i) {
            auto* row = group->AddChildRecord(std::make_unique<COneRow>(i));
            rows.push_back(row);
            checks.push_back(row->AddCheck(kShowColumn, this, i != 2, group->GetCheck()));
            row->AddText(QStringLiteral("趋势%1").arg(i + 1));
            colours.push_back(row->AddColor(kColourColumn, this, RGB(22, 22, 22)));
            CPropertyItemCombo* combo = row->AddCombo(kItemColumn, this);
            combo->AddComboItem(QStringLiteral("U"), 14);
            combo->AddComboItem(QStringLiteral("I"), 15);
            combo->AddComboItem(QStringLiteral("P"), 16);
            combo->ShowComboButton();
            combos.push_back(combo);
            edits.push_back(row->AddEdit(kLimitColumn, this, QStringLiteral("1.0000")));
        }
        group->GetCheck()->UpdateFromChildren();
        group->setExpanded(true);
        control.resize(360, 160);
        control.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&control));
    }

    void OnCheckChanged(const ItemChangeInfo& i) override
    {
        reports.push_back({Kind::Check, i.value, {}, i.kind, i.row});
    }
    void OnColorChanged(const ItemChangeInfo& i) override
    {
        reports.push_back({Kind::Colour, i.value, {}, i.kind, i.row});
    }
    void OnComboChanged(const ItemChangeInfo& i) override
    {
        reports.push_back({Kind::Combo, i.value, {}, i.kind, i.row});
        if (onCombo)
            onCombo();
    }
    bool OnTextChanged(const TextChangeInfo& i) override
    {
        reports.push_back({Kind::Text, 0, i.text, i.kind, i.row});
        if (onText)
            onText(i);
        return takeText;
    }

    // A left click at a point of a cell, given from the cell's left edge and its middle height.
    void Click(ReportRecord* record, int column, int x)
    {
        QRect cell = control.GetCellRect(record, column);
        ASSERT_FALSE(cell.isEmpty());
        QTest::mouseClick(control.viewport(), Qt::LeftButton, {}, QPoint(cell.left() + x, cell.center().y()));
    }
    // The middle of a check glyph: 4 pixels in from the cell's left edge, 12 wide.
    void ClickGlyph(ReportRecord* record) { Click(record, kShowColumn, 4 + 6); }

    std::vector<bool> Ticks() const
    {
        std::vector<bool> ticks{group->GetCheck()->IsChecked()};
        for (auto* check : checks)
            ticks.push_back(check->IsChecked());
        return ticks;
    }

    ReportControl control;
    CRecordPropertyGroup* group;
    std::vector<COneRow*> rows;
    std::vector<CRecordItemCheck*> checks;
    std::vector<CRecordColorItem*> colours;
    std::vector<CPropertyItemCombo*> combos;
    std::vector<CRecordItemEdit*> edits;
    std::vector<Report> reports;
    bool takeText = true;
    std::function<void()> onCombo;
    std::function<void(const TextChangeInfo&)> onText;
};

Report CheckReport(int value, int kind, int row)
{
    return {Kind::Check, value, {}, kind, row};
}

} // namespace

TEST(ReportRows, TickingTheGroupRowTicksItsRowsAndTheGroupFollowsItsRows)
{
    Pane pane;
    // Built with two of three rows ticked, the group shows ticked.
    EXPECT_EQ(pane.Ticks(), (std::vector<bool>{true, true, true, false}));

    // Clearing the group clears every row; only the group is reported, as "all rows".
    pane.ClickGlyph(pane.group);
    EXPECT_EQ(pane.Ticks(), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(pane.reports, (std::vector<Report>{CheckReport(0, kGroupCheckKind, 0)}));
    pane.reports.clear();
    pane.ClickGlyph(pane.group);
    EXPECT_EQ(pane.Ticks(), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(pane.reports, (std::vector<Report>{CheckReport(1, kGroupCheckKind, 0)}));

    // Unticking the rows one by one: the group stays ticked until the last one goes, and ticking any row
    // ticks it again. Each click reports its own row only.
    pane.reports.clear();
    pane.ClickGlyph(pane.rows[0]);
    pane.ClickGlyph(pane.rows[2]);
    EXPECT_EQ(pane.Ticks(), (std::vector<bool>{true, false, true, false}));
    pane.ClickGlyph(pane.rows[1]);
    EXPECT_EQ(pane.Ticks(), (std::vector<bool>{false, false, false, false}));
    pane.ClickGlyph(pane.rows[2]);
    EXPECT_EQ(pane.Ticks(), (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(pane.reports,
              (std::vector<Report>{CheckReport(0, kShowColumn, 0), CheckReport(0, kShowColumn, 2),
                                   CheckReport(0, kShowColumn, 1), CheckReport(1, kShowColumn, 2)}));

    // Clicks beside the 12-pixel glyph (the pixel before it and the one after it) change nothing.
    pane.reports.clear();
    pane.Click(pane.rows[0], kShowColumn, 3);
    pane.Click(pane.rows[0], kShowColumn, 4 + 12);
    EXPECT_EQ(pane.Ticks(), (std::vector<bool>{true, false, false, true}));
    EXPECT_TRUE(pane.reports.empty());

    // A check that is not editable, and any check of a read-only pane, takes no click.
    pane.checks[0]->SetEditable(false);
    pane.ClickGlyph(pane.rows[0]);
    pane.control.SetAllowEdit(false);
    pane.ClickGlyph(pane.rows[1]);
    pane.ClickGlyph(pane.group);
    EXPECT_EQ(pane.Ticks(), (std::vector<bool>{true, false, false, true}));
    EXPECT_TRUE(pane.reports.empty());
}

TEST(ReportRows, RowsThatAskForItHearOfTheirGroupAfterTheGroupAndSeeTheWholeTreeChanged)
{
    Pane pane;
    for (auto* check : pane.checks)
        check->SetRelativeChangesReported(true);
    std::vector<std::vector<bool>> seen;
    struct Seeing : ICheckChangedNotify {
        Pane* pane;
        std::vector<std::vector<bool>>* seen;
        void OnCheckChanged(const ItemChangeInfo& info) override
        {
            seen->push_back(pane->Ticks());
            pane->OnCheckChanged(info);
        }
    } seeing;
    seeing.pane = &pane;
    seeing.seen = &seen;
    pane.group->GetCheck()->SetTarget(kGroupCheckKind, 0, &seeing);

    // Clearing the group: the two rows that were ticked are told after the group; the third was clear.
    pane.ClickGlyph(pane.group);
    EXPECT_EQ(pane.reports,
              (std::vector<Report>{CheckReport(0, kGroupCheckKind, 0), CheckReport(0, kShowColumn, 0),
                                   CheckReport(0, kShowColumn, 1)}));
    EXPECT_EQ(seen, (std::vector<std::vector<bool>>{{false, false, false, false}}));
}

TEST(ReportRows, AChoiceFromTheListReportsTheEntrysValueAndTheRow)
{
    Pane pane;
    CPropertyItemCombo* combo = pane.combos[1];
    // ShowComboButton selected the smallest value.
    EXPECT_EQ(combo->GetSelectedValue(), 14);
    EXPECT_EQ(combo->GetCaption(), QStringLiteral("U"));

    pane.Click(pane.rows[1], kItemColumn, 10);
    auto* list = qobject_cast<QComboBox*>(pane.control.GetEditor(pane.rows[1], kItemColumn));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentText(), QStringLiteral("U"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->view()->isVisible(); })); // the list drops down by itself
    QAbstractItemView* view = list->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(2, 0)).center());

    EXPECT_EQ(pane.reports, (std::vector<Report>{{Kind::Combo, 16, {}, kItemColumn, 1}}));
    EXPECT_EQ(combo->GetSelectedValue(), 16);
    EXPECT_EQ(combo->GetCaption(), QStringLiteral("P"));
    EXPECT_EQ(pane.rows[1]->text(kItemColumn), QStringLiteral("P"));
    EXPECT_EQ(pane.control.GetEditor(pane.rows[1], kItemColumn), nullptr);
    EXPECT_EQ(pane.combos[0]->GetSelectedValue(), 14); // the other rows keep theirs
}

TEST(ReportRows, ADropDownShowsTheTextOfItsSelectedValueAndOpensOnlyWithItsButton)
{
    Pane pane;
    CPropertyItemCombo* combo = pane.combos[0];
    struct Case {
        int selected;
        const char* caption;
    } cases[] = {{15, "I"}, {16, "P"}, {-1, ""}, {3, ""}, {0, ""}};
    for (const Case& c : cases) {
        combo->SetSelectedValue(c.selected);
        EXPECT_EQ(combo->GetCaption(), QString::fromUtf8(c.caption)) << c.selected;
    }
    // A value given twice shows the text it was given first.
    combo->AddComboItem(QStringLiteral("I again"), 15);
    combo->SetSelectedValue(15);
    EXPECT_EQ(combo->GetCaption(), QStringLiteral("I"));

    combo->ClearComboItems();
    EXPECT_EQ(combo->GetSelectedValue(), -1);
    EXPECT_EQ(combo->GetCaption(), QString());
    // The button stays after clearing; showing it on an empty list keeps "none" and adds no second one.
    combo->ShowComboButton();
    EXPECT_TRUE(combo->HasComboButton());
    EXPECT_EQ(combo->GetSelectedValue(), -1);
    combo->AddComboItem(QStringLiteral("Σ A"), 9);
    combo->AddComboItem(QStringLiteral("单元1"), 0);
    EXPECT_EQ(combo->GetSelectedValue(), -1); // adding selects nothing
    combo->ShowComboButton();
    EXPECT_EQ(combo->GetSelectedValue(), 0);

    // Without its button, or when it is not editable, a drop-down does not open.
    COneRow* row = pane.group->AddChildRecord(std::make_unique<COneRow>(3));
    row->AddCheck(kShowColumn, &pane, false);
    row->AddText(QStringLiteral("趋势4"));
    row->AddColor(kColourColumn, &pane, 0);
    CPropertyItemCombo* bare = row->AddCombo(kItemColumn, &pane);
    bare->AddComboItem(QStringLiteral("U"), 14);
    pane.Click(row, kItemColumn, 10);
    EXPECT_EQ(pane.control.GetEditor(row, kItemColumn), nullptr);
    pane.combos[2]->SetEditable(false);
    pane.Click(pane.rows[2], kItemColumn, 10);
    EXPECT_EQ(pane.control.GetEditor(pane.rows[2], kItemColumn), nullptr);
    EXPECT_TRUE(pane.reports.empty());
}

TEST(ReportRows, AnEditWhoseTextIsRefusedKeepsItsOldText)
{
    Pane pane;
    CRecordItemEdit* edit = pane.edits[0];
    auto type = [&](const QString& text, Qt::Key end) {
        pane.Click(pane.rows[0], kLimitColumn, 10);
        auto* line = qobject_cast<QLineEdit*>(pane.control.GetEditor(pane.rows[0], kLimitColumn));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(), edit->GetCaption());
        line->selectAll();
        QTest::keyClicks(line, text);
        QTest::keyClick(line, end);
        // The view ends an edit from its event loop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !pane.control.GetEditor(pane.rows[0], kLimitColumn); }));
    };

    pane.takeText = false;
    type(QStringLiteral("abc"), Qt::Key_Return);
    EXPECT_EQ(edit->GetCaption(), QStringLiteral("1.0000"));
    EXPECT_EQ(pane.rows[0]->text(kLimitColumn), QStringLiteral("1.0000"));
    EXPECT_EQ(pane.reports, (std::vector<Report>{{Kind::Text, 0, QStringLiteral("abc"), kLimitColumn, 0}}));

    // Taken: it stays; unless the pane shows the value in its own way while it is told.
    pane.reports.clear();
    pane.takeText = true;
    type(QStringLiteral("2.5"), Qt::Key_Return);
    EXPECT_EQ(edit->GetCaption(), QStringLiteral("2.5"));
    pane.onText = [&](const TextChangeInfo&) { edit->SetCaption(QStringLiteral("3.0000")); };
    type(QStringLiteral("3"), Qt::Key_Enter);
    EXPECT_EQ(edit->GetCaption(), QStringLiteral("3.0000"));
    EXPECT_EQ(pane.reports, (std::vector<Report>{{Kind::Text, 0, QStringLiteral("2.5"), kLimitColumn, 0},
                                                 {Kind::Text, 0, QStringLiteral("3"), kLimitColumn, 0}}));

    // Escape, and a commit of the same text, report nothing.
    pane.reports.clear();
    type(QStringLiteral("99"), Qt::Key_Escape);
    type(QStringLiteral("3.0000"), Qt::Key_Return);
    EXPECT_EQ(edit->GetCaption(), QStringLiteral("3.0000"));
    EXPECT_TRUE(pane.reports.empty());
}

TEST(ReportRows, AColourChoiceReportsTheColorRefAndACancelledOneChangesNothing)
{
    Pane pane;
    std::vector<COLORREF> offered;
    std::optional<COLORREF> answer = 0x000080FF; // red 255, green 128, blue 0
    pane.control.SetColorChooser([&](COLORREF current, QWidget*) {
        offered.push_back(current);
        return answer;
    });

    pane.Click(pane.rows[2], kColourColumn, 20);
    EXPECT_EQ(offered, (std::vector<COLORREF>{0x161616}));
    EXPECT_EQ(pane.reports, (std::vector<Report>{{Kind::Colour, 0x80FF, {}, kColourColumn, 2}}));
    EXPECT_EQ(pane.colours[2]->GetColor(), 0x000080FFu);
    // The cell shows it: its middle is filled with that colour.
    QRect cell = pane.control.GetCellRect(pane.rows[2], kColourColumn);
    QImage shown = pane.control.viewport()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(cell.center()), QColor(255, 128, 0));

    pane.reports.clear();
    answer.reset();
    pane.Click(pane.rows[2], kColourColumn, 20);
    EXPECT_EQ(offered, (std::vector<COLORREF>{0x161616, 0x0080FF}));
    EXPECT_EQ(pane.colours[2]->GetColor(), 0x000080FFu);
    EXPECT_TRUE(pane.reports.empty());
}

TEST(ReportRows, RowsGoInAnyOrderAndAPaneMayRebuildItsRowsWhileItIsTold)
{
    Pane pane;
    // A row deleted on its own leaves its group; the group still ticks the rows that remain.
    delete pane.rows[1];
    ASSERT_EQ(pane.group->GetCheck()->GetChildren().size(), 2u);
    pane.ClickGlyph(pane.group);
    EXPECT_FALSE(pane.checks[0]->IsChecked());
    EXPECT_FALSE(pane.checks[2]->IsChecked());
    // A group deleted before its rows leaves them without a parent.
    CRecordItemCheck* orphan = pane.checks[0];
    auto* kept = pane.group->takeChild(0);
    delete pane.group;
    EXPECT_EQ(orphan->GetParent(), nullptr);
    delete kept;

    // A pane that empties the control from inside a report.
    Pane again;
    again.onCombo = [&] { again.control.RemoveAllRecords(); };
    again.Click(again.rows[0], kItemColumn, 10);
    auto* list = qobject_cast<QComboBox*>(again.control.GetEditor(again.rows[0], kItemColumn));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->view()->isVisible(); }));
    QAbstractItemView* view = list->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(1, 0)).center());
    EXPECT_EQ(again.reports, (std::vector<Report>{{Kind::Combo, 15, {}, kItemColumn, 0}}));
    EXPECT_EQ(again.control.GetRecordCount(), 0);
}
