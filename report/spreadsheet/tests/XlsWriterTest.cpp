// The .xls writer, read back with python3-xlrd.
#include "report/spreadsheet/Sheetwright.h"
#include "report/spreadsheet/file/Ibiff8.h"
#include "report/spreadsheet/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <unistd.h>

using namespace report;
using report::test::Dump;
using report::test::ReadFile;
using report::test::TempFolder;
using report::test::W;

namespace fs = std::filesystem;

namespace {

// Stands in for a caller that watches a save and may stop it: the counters show how often the
// writer calls each method.
struct CountingObserver : SaveObserver {
    int steps = 0, asked = 0, finished = 0;
    // IsCancelled raises the count before comparing it, so the first question is number 1 and the
    // default -1 matches none of them.
    int cancelAt = -1; // answer true on this question (1-based)
    void Step() override { ++steps; }
    bool IsCancelled() override { return ++asked == cancelAt; }
    void Finish() override { ++finished; }
};

// Thousands of texts, many of them repeated, each cell reading back its own: the string table's index
// grows many times over and finds every repeat.
TEST(XlsWriter, ManyTextsAndRepeats)
{
    TempFolder dir;
    Ibiff8 w;
    // The path names no existing file, yet Open succeeds and the workbook starts with one sheet,
    // Sheet1.
    ASSERT_EQ(w.Open(L"/path/that/does/not/exist.xlsx"), 1);
    std::string expected = "sheet Sheet1\n";
    for (int r = 0; r < 3000; ++r) {
        // 3000 rows share 700 texts: t0 to t199 turn up five times, the others four times. With
        // the 3000 texts of column B, 6000 cells hold 3700 different strings.
        const std::wstring repeated = L"t" + std::to_wstring(r % 700);
        // Rows whose index divides by 3 start with a character outside Latin-1, so narrow and wide
        // strings alternate throughout the table.
        const std::wstring own = (r % 3 ? L"row " : L"行 ") + std::to_wstring(r);
        ASSERT_EQ(w.SetCellText(r, 0, repeated), 1);
        ASSERT_EQ(w.SetCellText(r, 1, own), 1);
        const std::string ref = std::to_string(r + 1);
        expected += "Sheet1!A" + ref + " s t" + std::to_string(r % 700) + "\n";
        expected += "Sheet1!B" + ref + " s " + (r % 3 ? "row " : "行 ") + std::to_string(r) + "\n";
    }
    ASSERT_EQ(w.SaveAs(W(dir / "out.xls")), 1);
    EXPECT_EQ(Dump("xls", dir / "out.xls"), expected);
}

TEST(XlsWriter, SheetsCellsAndSelection)
{
    TempFolder dir;
    Ibiff8 w;
    // Cells are refused until Open has given the writer a workbook.
    EXPECT_EQ(w.SetCellText(0, 0, L"before open"), 0);
    ASSERT_EQ(w.Open(L"/path/that/does/not/exist.xlsx"), 1);
    ASSERT_EQ(w.SetCellText(0, 0, L"on Sheet1"), 1);
    ASSERT_EQ(w.AddSheet(L"第二"), 1);
    // AddSheet makes the new sheet current, so this lands there. Indices count from 0: row 1,
    // column 1 is B2 in the dump.
    ASSERT_EQ(w.SetCellNumber(1, 1, 2.5), 1);
    ASSERT_EQ(w.AddSheet(L"Third"), 1);
    EXPECT_EQ(w.AddSheet(L"Third"), 0); // taken: refused, and Third stays current
    ASSERT_EQ(w.SetCellText(0, 0, L"third"), 1);
    // Selecting goes back to an earlier sheet.
    ASSERT_EQ(w.SelectSheet(0), 1);
    ASSERT_EQ(w.SetCellNumber(0, 1, -7), 1);
    // With three sheets the valid indices are 0 to 2. A refused selection must leave the current
    // sheet alone, which the next write checks by landing in C1 of the first sheet.
    EXPECT_EQ(w.SelectSheet(3), 0);
    EXPECT_EQ(w.SelectSheet(-1), 0);
    ASSERT_EQ(w.SetCellNumber(0, 2, 8), 1); // still Sheet1
    EXPECT_EQ(w.RenameSheet(L"Third"), 0);  // another sheet's name
    EXPECT_EQ(w.RenameSheet(L"Sheet1"), 0); // its own name: nothing changes
    EXPECT_EQ(w.RenameSheet(L"bad:name"), 0);
    // This name has 32 characters, one more than a sheet name may have.
    EXPECT_EQ(w.RenameSheet(L"a name longer than thirty-one ch"), 0);
    ASSERT_EQ(w.RenameSheet(L"First"), 1);
    // An .xls sheet has rows 0 to 65535 and columns 0 to 255, so these are the first indices past
    // either end.
    EXPECT_EQ(w.SetCellNumber(65536, 0, 1), 0);
    EXPECT_EQ(w.SetCellNumber(0, 256, 1), 0);
    EXPECT_EQ(w.SetCellNumber(-1, 0, 1), 0);
    // The refused value must not disturb the cell it was aimed at: A1 still reads "on Sheet1" in
    // the dump.
    EXPECT_EQ(w.SetCellNumber(0, 0, std::numeric_limits<double>::quiet_NaN()), 0);
    ASSERT_EQ(w.SaveAs(W(dir / "out.xls")), 1);
    EXPECT_EQ(Dump("xls", dir / "out.xls"), "sheet First\nsheet 第二\nsheet Third\n"
                                            "First!A1 s on Sheet1\nFirst!B1 n -7.0\nFirst!C1 n 8.0\n"
                                            "第二!B2 n 2.5\nThird!A1 s third\n");
}

// Only the first sheet is selected when the workbook opens; the others are plain tabs, not a group that
// every edit would reach.
TEST(XlsWriter, OnlyTheFirstSheetIsSelected)
{
    TempFolder dir;
    Ibiff8 w;
    ASSERT_EQ(w.Open(L""), 1);
    ASSERT_EQ(w.AddSheet(L"B"), 1);
    ASSERT_EQ(w.AddSheet(L"C"), 1);
    ASSERT_EQ(w.SaveAs(W(dir / "out.xls")), 1);
    std::string script = "import xlrd,sys\n"
                         "for s in xlrd.open_workbook(sys.argv[1]).sheets():\n"
                         "  print(s.name, s.sheet_selected, s.sheet_visible)\n";
    report::test::WriteFile(dir / "check.py", script);
    // The / binds tighter than the +, so each path is joined before the command is put together.
    // 2>&1 brings a Python traceback into the compared text, where a failure shows its cause.
    EXPECT_EQ(report::test::Run("/usr/bin/python3 " + dir / "check.py" + " " + dir / "out.xls" + " 2>&1"),
              "Sheet1 1 1\nB 0 0\nC 0 0\n");
}

TEST(XlsWriter, DeletingKeepsACurrentSheet)
{
    TempFolder dir;
    Ibiff8 w;
    ASSERT_EQ(w.Open(L""), 1);
    EXPECT_EQ(w.DeleteSheet(L"Sheet1"), 0); // the only sheet stays
    ASSERT_EQ(w.AddSheet(L"B"), 1);
    ASSERT_EQ(w.AddSheet(L"C"), 1);
    EXPECT_EQ(w.DeleteSheet(L"nothing"), 0);
    ASSERT_EQ(w.DeleteSheet(L"C"), 1); // the current, last sheet: B becomes current
    ASSERT_EQ(w.SetCellText(0, 0, L"on B"), 1);
    ASSERT_EQ(w.SelectSheet(0), 1);
    ASSERT_EQ(w.DeleteSheet(L"Sheet1"), 1); // the current, first sheet: B takes its place
    ASSERT_EQ(w.SetCellText(1, 0, L"still B"), 1);
    ASSERT_EQ(w.AddSheet(L"D"), 1); // appended after the remaining sheets
    ASSERT_EQ(w.SetCellText(0, 0, L"on D"), 1);
    ASSERT_EQ(w.SaveAs(W(dir / "out.xls")), 1);
    EXPECT_EQ(Dump("xls", dir / "out.xls"), "sheet B\nsheet D\nB!A1 s on B\nB!A2 s still B\nD!A1 s on D\n");
}

TEST(XlsWriter, StylesAddOneFontAndFormatEach)
{
    TempFolder dir;
    Ibiff8 w;
    ASSERT_EQ(w.Open(L""), 1);
    // A new workbook already holds fonts and formats of its own, so the test compares growth, not
    // totals.
    const std::size_t fonts = w.Book().FontRecordCount();
    const std::size_t xfs = w.Book().XfRecordCount();
    ASSERT_EQ(w.SetCellNumber(0, 0, 1), 1);
    // The result identifies the cell format: the same colour gives the same number again, another
    // colour a different one.
    int red = w.SetCellStyle(0, 0, 10);
    EXPECT_GE(red, 16);
    // 49 more cells in the same colour must reuse the first one's records; the counts below grow
    // by one, not by 50.
    for (int r = 1; r < 50; ++r)
        EXPECT_EQ(w.SetCellStyle(r, 0, 10), red);
    EXPECT_EQ(w.Book().FontRecordCount(), fonts + 1);
    EXPECT_EQ(w.Book().XfRecordCount(), xfs + 1);
    int blue = w.SetCellStyle(0, 1, 12);
    EXPECT_NE(blue, red);
    EXPECT_EQ(w.Book().FontRecordCount(), fonts + 2);
    EXPECT_EQ(w.Book().XfRecordCount(), xfs + 2);
    // The call answers 0 and A1 keeps its style, as colour=10 in the dump shows.
    EXPECT_EQ(w.ClearCellStyle(0, 0), 0);
    ASSERT_EQ(w.SetCellText(0, 1, L"x"), 1);
    ASSERT_EQ(w.SetCellText(0, 1, L""), 1); // emptied, keeps its look
    EXPECT_EQ(w.SetCellStyle(70000, 0, 10), 0);
    ASSERT_EQ(w.SaveAs(W(dir / "out.xls")), 1);
    std::string dump = Dump("xls", dir / "out.xls");
    // Column A is styled down to row 50; cutting at A3 keeps the first two rows, which cover a
    // number, an emptied cell and a cell that never had a value.
    EXPECT_EQ(dump.substr(0, dump.find("Sheet1!A3")),
              "sheet Sheet1\nSheet1!A1 n 1.0\nSheet1!A1 style bold=1 colour=10 font=Arial\n"
              "Sheet1!B1 style bold=1 colour=12 font=Arial\nSheet1!A2 style bold=1 colour=10 font=Arial\n");
}

// Texts of every size: the shared-string table spans CONTINUE records, characters beyond Latin-1 too.
TEST(XlsWriter, LongAndManyTexts)
{
    TempFolder dir;
    Ibiff8 w;
    ASSERT_EQ(w.Open(L""), 1);
    // A BIFF8 record holds at most 8224 bytes of data, so even at one byte a character this text
    // has to continue in another record.
    std::wstring longLatin(9000, L'x');
    std::wstring longCjk;
    // Cycling through 500 different characters makes a piece lost or swapped at a record boundary
    // visible, which a run of one letter would not.
    for (int i = 0; i < 6000; ++i)
        longCjk += static_cast<wchar_t>(0x4E00 + i % 500);
    ASSERT_EQ(w.SetCellText(0, 0, longLatin), 1);
    ASSERT_EQ(w.SetCellText(0, 1, longCjk), 1);
    ASSERT_EQ(w.SetCellText(0, 2, std::wstring(40000, L'y')), 1); // cut to Excel's 32767
    // One wchar_t on Linux, but two UTF-16 units in the file, so the writer has to split it into a
    // surrogate pair.
    ASSERT_EQ(w.SetCellText(0, 3, L"\U0001F600 beyond the basic plane"), 1);
    for (int r = 1; r < 3000; ++r)
        ASSERT_EQ(w.SetCellText(r, 0, L"文本 " + std::to_wstring(r)), 1);
    ASSERT_EQ(w.SaveAs(W(dir / "out.xls")), 1);
    std::string script =
        "import xlrd,sys\n"
        "s=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
        "assert s.cell_value(0,0)=='x'*9000\n"
        "assert s.cell_value(0,1)==''.join(chr(0x4E00+i%500) for i in range(6000))\n"
        "assert s.cell_value(0,2)=='y'*32767\n"
        "assert s.cell_value(0,3)=='\\U0001F600 beyond the basic plane', repr(s.cell_value(0,3))\n"
        "for r in range(1,3000): assert s.cell_value(r,0)=='文本 %d'%r, r\n"
        "print('ok')\n";
    report::test::WriteFile(dir / "check.py", script);
    int status = 0;
    std::string out =
        report::test::Run("/usr/bin/python3 " + dir / "check.py" + " " + dir / "out.xls" + " 2>&1", &status);
    // The script prints ok only after its last assertion, so any mismatch changes the output.
    EXPECT_EQ(out, "ok\n");
}

TEST(XlsWriter, ObserverSeesEveryRowAndCanCancel)
{
    TempFolder dir;
    Ibiff8 w;
    ASSERT_EQ(w.Open(L""), 1);
    CountingObserver empty;
    ASSERT_EQ(w.SetSaveObserver(&empty), 1);
    ASSERT_EQ(w.SaveAs(W(dir / "empty.xls")), 1);
    EXPECT_EQ(empty.steps, 0); // a sheet without cells has no rows
    // Finish comes even when there was no row to report.
    EXPECT_EQ(empty.finished, 1);

    // Row index 4 is the fifth row. The four empty rows above it count too, hence five steps and
    // five questions below.
    ASSERT_EQ(w.SetCellNumber(4, 0, 1), 1);
    CountingObserver all;
    ASSERT_EQ(w.SetSaveObserver(&all), 1);
    EXPECT_EQ(w.SetSaveObserver(nullptr), 0); // keeps the observer
    ASSERT_EQ(w.SaveAs(W(dir / "five.xls")), 1);
    EXPECT_EQ(all.steps, 5);
    EXPECT_EQ(all.asked, 5);
    EXPECT_EQ(all.finished, 1);

    // A cancelled save leaves the file that was there.
    std::string before = ReadFile(dir / "five.xls");
    CountingObserver cancel;
    cancel.cancelAt = 1;
    ASSERT_EQ(w.SetSaveObserver(&cancel), 1);
    // Without this change a save that wrongly went through could produce the same bytes and pass
    // the comparison with the earlier file.
    ASSERT_EQ(w.SetCellNumber(0, 0, 2), 1);
    EXPECT_EQ(w.SaveAs(W(dir / "five.xls")), 0);
    // The row is still counted before the save stops, and Finish follows a cancelled save as well.
    EXPECT_EQ(cancel.steps, 1);
    EXPECT_EQ(cancel.asked, 1);
    EXPECT_EQ(cancel.finished, 1);
    EXPECT_EQ(ReadFile(dir / "five.xls"), before);
    // Just empty.xls and five.xls: a partly written file left behind would be a third entry.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

// Each save closes its file; saving again replaces it with the workbook as it then stands.
TEST(XlsWriter, SavedFilesAreClosedAndReplaced)
{
    TempFolder dir;
    Ibiff8 w;
    ASSERT_EQ(w.Open(L""), 1);
    ASSERT_EQ(w.SetCellNumber(0, 0, 1), 1);
    ASSERT_EQ(w.SaveAs(W(dir / "out.xls")), 1);
    // Each entry here links to a file the process holds open, so a handle left on the output would
    // show its path. With the error code, a descriptor that cannot be read gives an empty path
    // instead of an exception.
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        EXPECT_NE(fs::read_symlink(fd.path(), ec).string(), dir / "out.xls");
    }
    ASSERT_EQ(w.SetCellNumber(1, 0, 2), 1);
    ASSERT_EQ(w.SaveAs(W(dir / "out.xls")), 1);
    EXPECT_EQ(Dump("xls", dir / "out.xls"), "sheet Sheet1\nSheet1!A1 n 1.0\nSheet1!A2 n 2.0\n");
    EXPECT_EQ(w.SaveAs(W(dir / "no/such/folder/out.xls")), 0);
}

// A stream larger than 109 FAT sectors cover needs DIFAT sectors in the compound file.
TEST(XlsWriter, LargeWorkbookUsesTheWholeCompoundFile)
{
    TempFolder dir;
    Ibiff8 w;
    ASSERT_EQ(w.Open(L""), 1);
    // Since c stays below 100, each cell has a value of its own (row 2, column 3 holds 203.25),
    // and a misplaced one is noticed.
    for (int r = 0; r < 30000; ++r)
        for (int c = 0; c < 20; ++c)
            ASSERT_EQ(w.SetCellNumber(r, c, r * 100.0 + c + 0.25), 1);
    ASSERT_EQ(w.SaveAs(W(dir / "big.xls")), 1);
    // A 512-byte FAT sector has 128 entries, each for one 512-byte sector, and the header lists
    // 109 FAT sectors: 7,143,424 bytes in all. A smaller file would not reach the DIFAT sectors.
    EXPECT_GT(fs::file_size(dir / "big.xls"), 109u * 128 * 512);
    // Every 997th row is compared, 31 in all, and then the very last cell, which lies at the far
    // end of the data.
    std::string script = "import xlrd,sys\n"
                         "s=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                         "assert (s.nrows,s.ncols)==(30000,20)\n"
                         "for r in range(0,30000,997):\n"
                         "  for c in range(20): assert s.cell_value(r,c)==r*100.0+c+0.25\n"
                         "assert s.cell_value(29999,19)==2999900+19.25\n"
                         "print('ok')\n";
    report::test::WriteFile(dir / "check.py", script);
    EXPECT_EQ(report::test::Run("/usr/bin/python3 " + dir / "check.py" + " " + dir / "big.xls" + " 2>&1"),
              "ok\n");
}

} // namespace
