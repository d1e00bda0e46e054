// The automation interfaces over the in-memory workbook: sheet selection and counting, movements and
// their counters, merges, fonts, borders relative to the used range, and what the spreadsheet program
// would refuse. What a workbook holds is read back from its saved file.
#include "report/spreadsheet/Sheetwright.h"
#include "report/spreadsheet/tests/TestSupport.h"
#include "report/spreadsheet/workbook/Workbook.h"

#include <gtest/gtest.h>

using namespace report;
using report::test::TempFolder;
using report::test::W;

namespace {

// Gives each test a fresh automation object, three of its interfaces and a temporary folder. No
// workbook is open after SetUp, so a test calls New first unless it checks the state before that.
struct Automation : ::testing::Test {
    IPutData* put = nullptr;
    IDocument* doc = nullptr;
    ILayout* lay = nullptr;
    TempFolder dir;

    void SetUp() override
    {
        void* p = nullptr;
        // The number passed here and to QueryInterface picks the interface. The answer comes back
        // as void*, so the cast must name exactly the interface asked for: 0 goes with IPutData, 2
        // with IDocument, 4 with ILayout.
        ASSERT_EQ(Create_Object(0, &p), 1);
        put = static_cast<IPutData*>(p);
        put->QueryInterface(2, &p);
        doc = static_cast<IDocument*>(p);
        put->QueryInterface(4, &p);
        lay = static_cast<ILayout*>(p);
    }
    void TearDown() override { Delete_Object(); }

    // Saves the open workbook and reads the file back, so checks see what was really written. The
    // workbook stays open, and a later call overwrites the same file with the newer state. The
    // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    book::Workbook Saved()
    {
        book::Workbook wb;
        std::string path = dir / "saved.xlsx";
        EXPECT_EQ(doc->SaveAs(W(path)), 1);
        std::string why;
        EXPECT_TRUE(book::ReadXlsx(path, wb, &why)) << why;
        return wb;
    }
    // The sheet index is 0-based here, while the interfaces count sheets from 1. A missing sheet,
    // a missing cell and a cell that holds no text all give the empty string, so a check against
    // "" does not tell them apart.
    static std::string Text(const book::Workbook& wb, std::size_t sheet, const char* cell)
    {
        int r = 0, c = 0;
        book::ParseCell(cell, r, c);
        const book::Cell* found = sheet < wb.Sheets().size() ? wb.Sheets()[sheet].Find(r, c) : nullptr;
        return found && found->kind == book::Cell::Kind::Text ? found->text : std::string();
    }
};

// Calls that need a workbook answer 0 here, while IsAvailable already answers 1. The version stays
// empty until New.
TEST_F(Automation, NothingIsDoneBeforeAWorkbookIsOpen)
{
    EXPECT_EQ(doc->SaveAs(W(dir / "a.xlsx")), 0);
    EXPECT_EQ(doc->Save(), 0);
    EXPECT_EQ(lay->SelectSheet(1), 0);
    EXPECT_EQ(lay->MoveRight(1), 0);
    EXPECT_EQ(put->PutValue(L"x"), 0);
    EXPECT_EQ(doc->IsAvailable(L""), 1);
    EXPECT_TRUE(doc->GetVersion().empty());
    ASSERT_EQ(doc->New(L""), 1);
    EXPECT_EQ(doc->GetVersion(), W(ORVIX_VERSION));
    EXPECT_EQ(doc->Save(), 0); // no file yet
}

// The added sheet goes to the end and is selected, whatever higher number was asked for. With
// three sheets, the first SelectSheet(7) makes a fourth that takes the text, and the second finds
// only four and makes a fifth.
TEST_F(Automation, SheetPastTheLastAddsExactlyOne)
{
    ASSERT_EQ(doc->New(L""), 1);
    ASSERT_EQ(lay->SelectSheet(2), 1);
    ASSERT_EQ(lay->SelectSheet(3), 1);
    ASSERT_EQ(lay->SelectSheet(7), 1);
    ASSERT_EQ(put->PutValue(L"fourth"), 1);
    ASSERT_EQ(lay->SelectSheet(7), 1);
    book::Workbook wb = Saved();
    ASSERT_EQ(wb.Sheets().size(), 5u);
    EXPECT_EQ(Text(wb, 3, "A1"), "fourth");
    // A cell written on sheet 9 of five goes to a sixth sheet.
    ASSERT_EQ(put->PutValueAtCell(L"sixth", 9, 2, 3), 1);
    wb = Saved();
    ASSERT_EQ(wb.Sheets().size(), 6u);
    EXPECT_EQ(Text(wb, 5, "C2"), "sixth");
    // Both counters start again there: returning stays on the cell.
    ASSERT_EQ(lay->ReturnToStartColumn() && lay->ReturnToStartRow() && put->PutValue(L"again"), 1);
    EXPECT_EQ(Text(Saved(), 5, "C2"), "again");
}

// The count stands on sheet 1 after New, so the first NextSheet goes to sheet 2, which is index 1
// in the file read back.
TEST_F(Automation, NextSheetCountsFromTheFirst)
{
    ASSERT_EQ(doc->New(L""), 1);
    ASSERT_EQ(lay->NextSheet(), 1);
    ASSERT_EQ(put->PutValue(L"two"), 1);
    ASSERT_EQ(lay->NextSheet(), 1);
    book::Workbook wb = Saved();
    ASSERT_EQ(wb.Sheets().size(), 3u);
    EXPECT_EQ(Text(wb, 1, "A1"), "two");
}

TEST_F(Automation, MovementsReturnToWhereCountingBegan)
{
    ASSERT_EQ(doc->New(L""), 1);
    ASSERT_EQ(lay->SelectCell(4, 2), 1);
    // From B4 this goes to E4, E6 and F6. The counters add up to four columns and two rows, so the
    // two returns lead back to B4.
    ASSERT_EQ(lay->MoveRight(3) && lay->MoveDown(2) && lay->MoveRight(1), 1);
    ASSERT_EQ(put->PutValue(L"moved"), 1); // F6
    ASSERT_EQ(lay->ReturnToStartColumn() && lay->ReturnToStartRow(), 1);
    ASSERT_EQ(put->PutValue(L"start"), 1); // B4
    // A move off the sheet is refused and neither the selection nor the counters change.
    EXPECT_EQ(lay->MoveLeft(2), 0);
    // From B4, four rows up would be row 0, just as two columns left would be column 0.
    EXPECT_EQ(lay->MoveUp(4), 0);
    ASSERT_EQ(lay->ReturnToStartRow(), 1); // still counted 0
    ASSERT_EQ(lay->MoveDown(2), 1);
    ASSERT_EQ(put->PutValue(L"down two"), 1); // B6
    // Selecting a sheet resets the counters: returning then does not move.
    ASSERT_EQ(lay->MoveRight(2), 1);
    ASSERT_EQ(lay->SelectSheet(1), 1);
    ASSERT_EQ(lay->ReturnToStartColumn(), 1);
    // SelectSheet also moved the selection to A1. Had the two columns of the last MoveRight still
    // been counted, the return would have led off the sheet.
    ASSERT_EQ(put->PutValue(L"a1"), 1);
    book::Workbook wb = Saved();
    EXPECT_EQ(Text(wb, 0, "F6"), "moved");
    EXPECT_EQ(Text(wb, 0, "B4"), "start");
    EXPECT_EQ(Text(wb, 0, "B6"), "down two");
    EXPECT_EQ(Text(wb, 0, "A1"), "a1");
}

TEST_F(Automation, MergeAcrossKeepsTheFirstCellSelected)
{
    ASSERT_EQ(doc->New(L""), 1);
    // SelectCell takes the row first, so 5, 3 is C5. The merge count includes the selected cell:
    // three across gives C5:E5, and two down from A7 gives A7:A8.
    ASSERT_EQ(lay->SelectCell(5, 3) && lay->MergeAcross(3, 0) && put->PutValue(L"title"), 1);
    ASSERT_EQ(lay->SelectCell(7, 1) && lay->MergeDown(2), 1);
    book::Workbook wb = Saved();
    const auto& merges = wb.Sheets()[0].Merges();
    ASSERT_EQ(merges.size(), 2u);
    EXPECT_EQ(merges[0], (book::CellRange{5, 3, 5, 5}));
    EXPECT_EQ(merges[1], (book::CellRange{7, 1, 8, 1}));
    EXPECT_EQ(Text(wb, 0, "C5"), "title");
    EXPECT_EQ(Text(wb, 0, "D5"), "");
}

// Zeros, an empty string and false mean "leave as it is", so the call answers 1 and A1 keeps the
// default look.
TEST_F(Automation, FontWithNothingSetChangesNothing)
{
    ASSERT_EQ(doc->New(L""), 1);
    ASSERT_EQ(put->PutValue(L"plain") && lay->SetFont(0, 0, L"", false), 1);
    ASSERT_EQ(lay->SelectCell(1, 2) && put->PutValue(L"bold") && lay->SetFont(0, 0, L"", true), 1);
    ASSERT_EQ(lay->SetFont(0, 0, L"", false), 1); // no slot makes a font not bold
    book::Workbook wb = Saved();
    EXPECT_EQ(wb.Sheets()[0].Find(1, 1)->look, book::Look{});
    EXPECT_TRUE(wb.Sheets()[0].Find(1, 2)->look.bold);
}

TEST_F(Automation, RangeBorderIsReadFromTheUsedRange)
{
    struct Case {
        const char* firstData;
        // Where B2:D4 must land when it is counted from the used range's first cell. Data in A1
        // leaves it at B2:D4; data in B2 shifts it one row and one column, to C3:E5.
        book::CellRange bordered;
    } cases[] = {{"A1", {2, 2, 4, 4}}, {"B2", {3, 3, 5, 5}}};
    for (const Case& c : cases) {
        // A new workbook for each case, so that the used range starts at this case's data and not
        // at the cell written before.
        ASSERT_EQ(doc->New(L""), 1);
        ASSERT_EQ(lay->SelectRange(W(c.firstData), W(c.firstData)) && put->PutValue(L"x"), 1);
        ASSERT_EQ(lay->DrawRangeBorder(L"B2:D4"), 1);
        book::Workbook wb = Saved();
        const book::Sheet& s = wb.Sheets()[0];
        // A cell that was never made counts as one with the default look, so the checks for absent
        // lines also work where the sheet holds no cell.
        auto look = [&](int r, int col) {
            const book::Cell* cell = s.Find(r, col);
            return cell ? cell->look : book::Look{};
        };
        const book::CellRange& b = c.bordered;
        EXPECT_TRUE(look(b.row1, b.column1).borderTop && look(b.row1, b.column1).borderLeft) << c.firstData;
        EXPECT_TRUE(look(b.row2, b.column2).borderBottom && look(b.row2, b.column2).borderRight)
            << c.firstData;
        EXPECT_FALSE(look(b.row1 + 1, b.column1 + 1).borderTop) << c.firstData; // inside: no lines
        // The outline belongs to the cells inside the range; the neighbour above gets no bottom
        // line.
        EXPECT_FALSE(look(b.row1 - 1, b.column1).borderBottom) << c.firstData;
    }
}

TEST_F(Automation, UsedRangeLooksReachOnlyTheUsedRange)
{
    ASSERT_EQ(doc->New(L""), 1);
    ASSERT_EQ(lay->SelectCell(3, 2) && put->PutValue(L"only") && lay->SetWrapText(), 1);
    book::Workbook wb = Saved();
    // The used range is B3 alone, so wrapping must not make cells between A1 and it.
    EXPECT_EQ(wb.Sheets()[0].Cells().size(), 1u);
    EXPECT_TRUE(wb.Sheets()[0].Find(3, 2)->look.wrap);
}

// No cell is selected again between the refused calls and the PutValue, so the text arriving in B2
// shows that none of them moved the selection.
TEST_F(Automation, RefusedArgumentsLeaveTheSelection)
{
    ASSERT_EQ(doc->New(L""), 1);
    ASSERT_EQ(lay->SelectCell(2, 2), 1);
    EXPECT_EQ(lay->SelectSheet(0), 0);
    EXPECT_EQ(lay->SelectCell(0, 1), 0);
    EXPECT_EQ(lay->SelectRange(L"B2", L"ZZZZ1"), 0);
    EXPECT_EQ(lay->SelectRange(L"1B", L"C3"), 0);
    EXPECT_EQ(lay->SetBackgroundColor(57), 0);
    EXPECT_EQ(lay->SetFont(99, 0, L"", false), 0);
    EXPECT_EQ(lay->RenameSheet(L"a/b"), 0);
    EXPECT_EQ(lay->RenameSheet(L""), 0);
    EXPECT_EQ(lay->RenameSheet(L"abcdefghijklmnopqrstuvwxyz123456"), 0); // 32 characters
    // Column B plus 16384 is column 16386, past the last column a worksheet has, 16384 (XFD).
    EXPECT_EQ(lay->MoveRight(16384), 0);
    EXPECT_EQ(put->AddChart(99, L"A1", L"B2", 0, 0, 100, 100, L""), 0);
    EXPECT_EQ(put->AddChart(3, L"A1", L"B", 0, 0, 100, 100, L""), 0);
    ASSERT_EQ(put->PutValue(L"still B2"), 1);
    ASSERT_EQ(lay->NextSheet() && lay->RenameSheet(L"sheet1"), 0); // the first sheet's name, any case
    // The whole sheet that MergeTitleCells selects is not written cell by cell.
    ASSERT_EQ(put->MergeTitleCells(), 1);
    EXPECT_EQ(put->PutValue(L"everywhere"), 0);
    book::Workbook wb = Saved();
    EXPECT_EQ(Text(wb, 0, "B2"), "still B2");
    EXPECT_EQ(wb.Sheets()[0].Name(), "Sheet1");
}

TEST_F(Automation, FormatIntAndMarkersWriteNothing)
{
    ASSERT_EQ(doc->New(L""), 1);
    // FormatInt only keeps the number as the value for a later QueryWithValue; it answers 1 but no
    // cell receives it.
    ASSERT_EQ(put->FormatInt(-12), 1);
    ASSERT_EQ(put->PutValueAtMarker(L"text", L"marker"), 1);
    EXPECT_TRUE(Saved().Sheets()[0].Cells().empty());
}

} // namespace
