// The database copies through the real SQLite ODBC driver over a database made with sqlite3: tables at the
// selection, the record walk of GetFieldValue, the query value, refused statements and failed connections.
#include "compat/winmsg/WinMsg.h"
#include "report/spreadsheet/Sheetwright.h"
#include "report/spreadsheet/tests/TestSupport.h"
#include "report/spreadsheet/workbook/Workbook.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

using namespace report;
using report::test::TempFolder;
using report::test::W;

namespace {

// Sets up a new workbook and a database file with two tables. Connecting is left to the tests,
// since some of them check the connection itself.
struct Database : ::testing::Test {
    IPutData* put = nullptr;
    IDocument* doc = nullptr;
    ILayout* lay = nullptr;
    IDataBase* db = nullptr;
    TempFolder dir;
    std::vector<std::wstring> boxes;
    compat::winmsg::Asker kept;

    void SetUp() override
    {
        // Message boxes are recorded and answered with OK, so none waits for a user. The function
        // holds a pointer to this fixture, so TearDown must put the earlier asker back before the
        // fixture is gone.
        kept = compat::winmsg::SetAsker([this](const compat::winmsg::Question& q) {
            boxes.push_back(q.text);
            return compat::winmsg::IDOK;
        });
        // The expected values below rest on these rows: meters has the ids 1 and 7, and empty has
        // two columns but no record.
        test::WriteFile(dir / "make.sql", "CREATE TABLE meters (id INTEGER, name TEXT, volts REAL);\n"
                                          "INSERT INTO meters VALUES (1, '功率计 1', 230.5);\n"
                                          "INSERT INTO meters VALUES (7, 'QW46', 229.75);\n"
                                          "CREATE TABLE empty (x TEXT, y TEXT);\n");
        ASSERT_EQ(
            std::system(
                ("sqlite3 " + test::Quote(dir / "v.db") + " < " + test::Quote(dir / "make.sql")).c_str()),
            0);
        void* p = nullptr;
        ASSERT_EQ(Create_Object(0, &p), 1);
        put = static_cast<IPutData*>(p);
        put->QueryInterface(2, &p);
        doc = static_cast<IDocument*>(p);
        put->QueryInterface(3, &p);
        db = static_cast<IDataBase*>(p);
        put->QueryInterface(4, &p);
        lay = static_cast<ILayout*>(p);
        ASSERT_EQ(doc->New(L""), 1);
    }
    void TearDown() override
    {
        // The object goes first, while boxes are still answered by the fixture's asker.
        Delete_Object();
        compat::winmsg::SetAsker(kept);
    }
    book::Workbook Saved()
    {
        book::Workbook wb;
        EXPECT_EQ(doc->SaveAs(W(dir / "saved.xlsx")), 1);
        EXPECT_TRUE(book::ReadXlsx(dir / "saved.xlsx", wb, nullptr));
        return wb;
    }
    // Numbers come back with the six decimals of std::to_string, so 229.75 reads "229.750000" and
    // cannot be mistaken for a text cell. A missing cell gives "". The sheet index is not checked
    // and must exist.
    static std::string At(const book::Workbook& wb, std::size_t sheet, int row, int column)
    {
        const book::Cell* c = wb.Sheets()[sheet].Find(row, column);
        if (!c)
            return "";
        return c->kind == book::Cell::Kind::Number ? std::to_string(c->number) : c->text;
    }
};

TEST_F(Database, ATableLandsAtTheSelection)
{
    ASSERT_EQ(db->Open(W(dir / "v.db")), 1);
    ASSERT_EQ(lay->SelectCell(3, 2), 1);
    ASSERT_EQ(db->WriteTable(L"meters"), 1);
    // The header took row 3 and the two records rows 4 and 5, so the selection now stands on row
    // 6, still in column 2.
    ASSERT_EQ(put->PutValue(L"below"), 1);
    // A table without records: its header only, the selection one row below on the start column.
    ASSERT_EQ(lay->SelectCell(10, 1) && db->WriteTable(L"empty") && put->PutValue(L"after empty"), 1);
    // A table that is not there is a refused statement: nothing written.
    ASSERT_EQ(lay->SelectCell(20, 1), 1);
    EXPECT_EQ(db->WriteTable(L"meters; DROP TABLE meters"), 0);
    book::Workbook wb = Saved();
    EXPECT_EQ(At(wb, 0, 3, 2), "id");
    EXPECT_EQ(At(wb, 0, 3, 4), "volts");
    EXPECT_EQ(At(wb, 0, 4, 3), "功率计 1");
    EXPECT_EQ(At(wb, 0, 5, 4), "229.750000");
    EXPECT_EQ(At(wb, 0, 6, 2), "below");
    EXPECT_EQ(At(wb, 0, 10, 2), "y");
    EXPECT_EQ(At(wb, 0, 11, 1), "after empty");
    EXPECT_EQ(At(wb, 0, 20, 1), "");
    // The count is still 2, so the DROP TABLE inside the refused name did not run.
    EXPECT_EQ(db->QueryFirstField(L"SELECT COUNT(*) FROM meters"), L"2");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Database, FieldValuesCountOnFromWhereTheRecordsetStands)
{
    ASSERT_EQ(db->Open(W(dir / "v.db")), 1);
    // The statement runs followed by " '-12'".
    ASSERT_EQ(put->FormatInt(-12), 1);
    // SQLite turns the quoted '-12' into a number when it compares it with the INTEGER column id,
    // so both records match.
    ASSERT_EQ(db->QueryWithValue(L"SELECT name, id FROM meters WHERE id >"), 1);
    EXPECT_EQ(db->GetFieldValue(3, 0), L""); // two records only
    // The walk only goes forward and has passed the end, so the statement runs again to stand on
    // the first record.
    ASSERT_EQ(db->QueryWithValue(L"SELECT name, id FROM meters WHERE id >"), 1);
    // The first argument is how many records to move on, the second the 0-based field. One step
    // from the first record reaches id 7, and a step of 0 stays there.
    EXPECT_EQ(db->GetFieldValue(1, 0), L"QW46");
    EXPECT_EQ(db->GetFieldValue(0, 1), L"7"); // the same record again
    ASSERT_EQ(put->FormatInt(7), 1);
    ASSERT_EQ(db->QueryWithValue(L"SELECT name FROM meters WHERE id ="), 1);
    EXPECT_EQ(db->GetFieldValue(0, 0), L"QW46");
    // A column matched by name writes the current record's field.
    ASSERT_EQ(put->PutDbColumnMatches(L"name", 1, 2, 2), 1);
    // A name that matches no column still answers 1 but leaves C3 unwritten.
    ASSERT_EQ(put->PutDbColumnMatches(L"nothing", 1, 3, 3), 1);
    ASSERT_EQ(put->PutDbQueryAtCell(L"SELECT volts FROM meters WHERE id = 1", 2, 1, 1), 1);
    // A statement without a record and a refused one write nothing.
    EXPECT_EQ(put->PutDbQueryAtCell(L"SELECT volts FROM meters WHERE id = 99", 1, 4, 4), 0);
    EXPECT_EQ(put->PutDbQueryAtCell(L"SELEKT", 1, 5, 5), 0);
    EXPECT_EQ(db->QueryFirstField(L"SELEKT"), L"");
    EXPECT_EQ(db->OpenRecordset(L"SELEKT"), 0);
    book::Workbook wb = Saved();
    EXPECT_EQ(At(wb, 0, 2, 2), "QW46");
    // Only B2 is there: the unmatched column, the query without a record and the refused statement
    // made no cells.
    EXPECT_EQ(wb.Sheets()[0].Cells().size(), 1u);
    EXPECT_EQ(At(wb, 1, 1, 1), "230.500000");
}

TEST_F(Database, EveryTableOnASheetOfItsOwn)
{
    ASSERT_EQ(db->Open(W(dir / "v.db")), 1);
    // The connection stays on the first database.
    ASSERT_EQ(db->Open(W(dir / "other.db")), 1);
    // Each table takes the next sheet, starting with the first, and the selection ends on A1 of
    // sheet 1. The text put next therefore replaces the header "id".
    ASSERT_EQ(db->WriteAllTables(), 1);
    ASSERT_EQ(put->PutValue(L"A1 of sheet 1"), 1);
    book::Workbook wb = Saved();
    ASSERT_EQ(wb.Sheets().size(), 3u);
    EXPECT_EQ(wb.Sheets()[0].Name(), "meters");
    EXPECT_EQ(wb.Sheets()[1].Name(), "empty");
    EXPECT_TRUE(wb.Sheets()[2].Cells().empty());
    EXPECT_EQ(At(wb, 0, 1, 1), "A1 of sheet 1");
    EXPECT_EQ(At(wb, 0, 3, 2), "QW46");
    EXPECT_EQ(At(wb, 1, 1, 2), "y");
    // The two header cells x and y, with no record below them.
    EXPECT_EQ(wb.Sheets()[1].Cells().size(), 2u);
}

TEST_F(Database, AFailedConnectionAnswersZeroAndKeepsTheWorkbook)
{
    ASSERT_EQ(put->PutValue(L"kept"), 1);
    for (const char* missing : {"missing.db", "missing.mdb"}) {
        // Emptied for each file, so that the count below is of this connection's boxes alone.
        boxes.clear();
        EXPECT_EQ(db->Open(W(dir / missing)), 0) << missing;
        ASSERT_EQ(boxes.size(), 1u) << missing;
        // rfind from position 0 can match only at the start, so this checks the prefix; the next
        // check asks for some driver text after it.
        EXPECT_EQ(boxes[0].rfind(L"Database error: ", 0), 0u) << missing;
        EXPECT_GT(boxes[0].size(), std::wstring(L"Database error: ").size()) << missing;
        EXPECT_EQ(db->WriteAllTables(), 0);
        EXPECT_EQ(db->GetFieldValue(0, 0), L"");
    }
    book::Workbook wb = Saved();
    EXPECT_EQ(At(wb, 0, 1, 1), "kept");
    // SQLite by default creates a database file that is missing when it opens one, so a failed
    // Open must also leave no empty file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.db"));
}

} // namespace
