// The workbook automation read back by the real peers: OfficeDemo's layout run through python3-openpyxl
// (cells, looks, merges, widths) and the package's drawing XML (chart, picture), a workbook that openpyxl
// wrote opened and saved again, and LibreOffice converting the result.
#include "base/ProgramFolder.h"
#include "report/spreadsheet/Sheetwright.h"
#include "report/spreadsheet/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

using namespace report;
using report::test::Quote;
using report::test::SofficeCsv;
using report::test::TempFolder;
using report::test::W;

namespace {

std::set<std::string> Facts(const std::string& path)
{
    int status = 0;
    std::string out =
        test::Run("/usr/bin/python3 " + Quote(std::string(SHEETWRIGHT_TEST_DIR) + "/dump_layout.py") + " " +
                      Quote(path) + " 2>&1",
                  &status);
    EXPECT_EQ(status, 0) << out;
    std::set<std::string> facts;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        facts.insert(line);
    return facts;
}

TEST(AutomationPeerTest, LayoutRunReadsBackInOpenpyxl)
{
    TempFolder dir;
    std::string out = dir / "layout.xlsx";
    int status = 0;
    std::string log = test::Run(
        Quote(Utility::GetProgramFolder() + "/OfficeDemo") + " layout " + Quote(out) + " 2>&1", &status);
    ASSERT_EQ(status, 0) << log;
    std::set<std::string> facts = Facts(out);
    // Pixel anchors: default columns 64 px, rows 20 px; 1 px = 9525 EMU. The chart at 10, 20 points is at
    // 13 px, 27 px (column A + 13 px, row 2 + 7 px); 300 x 200 points are 400 x 266.67 px, so its far corner
    // is 413 px (column G + 29 px) and 293.67 px (row 15 + 13.67 px). B15:C18 spans 64..192 px, 280..360 px.
    const char* expected[] = {
        "sheet Sheet1",
        "sheet 数据",
        "sheet Sheet2",
        "sheet Sheet3",
        "Sheet1 merge C5:E5",
        "Sheet1 merge B2:D3",
        "Sheet1 merge J1:J2",
        "Sheet1 C5 value 'Title'",
        "Sheet1 C5 font bold=1 size=14 name=Arial color=FFFF0000",
        "Sheet1 A1 value 'Report'",
        "Sheet1 B7 value 1",
        "Sheet1 D9 value 9",
        "Sheet1 A9 value 'P'",
        // The outline of B2:D4 (the used range starts at A1), outside the merged B2:D3.
        "Sheet1 C2 border top",
        "Sheet1 D3 border right",
        "Sheet1 B3 border left",
        "Sheet1 B4 border bottom,left",
        "Sheet1 C4 border bottom",
        "Sheet1 D4 border bottom,right",
        "Sheet1 F2 fill FFFFFF00",
        "Sheet1 G3 fill FFFFFF00",
        "Sheet1 F2 border top,left",
        "Sheet1 G3 border bottom,right",
        // 20 characters stored as the spreadsheet program stores them: (20 * 7 + 5) / 7 in 1/256ths.
        "Sheet1 width H 20.7109375",
        "Sheet1 B11 value '=SUM(B7:D7)'",
        "Sheet1 B11 format 0.00",
        "Sheet1 B12 value 'back'",
        "Sheet1 A1 align wrap=1 h=center v=center",
        "Sheet1 G12 align wrap=1 h=center v=center",
        "数据 A1 value 'second'",
        "xl/drawings/drawing1.xml chart from 0,123825,1,66675 to 6,276225,14,130175",
        "xl/drawings/drawing1.xml picture from 1,0,14,0 to 3,0,18,0",
        "xl/charts/chart1.xml type barChart col",
        "xl/charts/chart1.xml series Sheet1!$A$7 Sheet1!$B$7:$D$7",
        "xl/charts/chart1.xml series Sheet1!$A$9 Sheet1!$B$9:$D$9",
        "xl/charts/chart1.xml title Values",
        "xl/charts/chart1.xml legend r",
    };
    std::string all;
    for (const std::string& f : facts)
        all += f + "\n";
    for (const char* e : expected)
        EXPECT_TRUE(facts.count(e)) << e << "\nin:\n" << all;
    // Nothing beyond the used range at wrapping time got the used-range looks.
    EXPECT_FALSE(facts.count("Sheet1 H1 align wrap=1 h=center v=center"));
    EXPECT_FALSE(facts.count("Sheet1 B2 border bottom"));

    // LibreOffice converts it and computes the formula: B11 = SUM(1, 2, 3) (the text holds raw values).
    auto csv = SofficeCsv(out, {"Sheet1"});
    std::istringstream rows(csv["Sheet1"]);
    std::string row;
    for (int r = 0; r < 11; ++r)
        std::getline(rows, row);
    EXPECT_EQ(row.rfind(",6,", 0), 0u) << csv["Sheet1"];
    EXPECT_NE(csv["Sheet1"].find("U,1,2,3"), std::string::npos) << csv["Sheet1"];
    EXPECT_NE(csv["Sheet1"].find(",back,"), std::string::npos) << csv["Sheet1"];
}

TEST(AutomationPeerTest, OpensAWorkbookOpenpyxlWroteAndKeepsIt)
{
    TempFolder dir;
    std::string source = dir / "source.xlsx";
    std::string script = "import openpyxl\n"
                         "from openpyxl.styles import Font, PatternFill\n"
                         "wb = openpyxl.Workbook()\n"
                         "ws = wb.active\n"
                         "ws.title = 'Werte'\n"
                         "ws['A1'] = 'Kopf'\n"
                         "ws['A1'].font = Font(bold=True, name='Arial', size=12)\n"
                         "ws['B2'] = 2.5\n"
                         "ws['B2'].fill = PatternFill('solid', fgColor='FFFFFF00')\n"
                         "ws['C3'] = '=B2*2'\n"
                         "ws.merge_cells('D1:E2')\n"
                         "ws.column_dimensions['B'].width = 30\n"
                         "wb.create_sheet('Zwei')['A1'] = '二'\n"
                         "wb.save(r'" +
                         source + "')\n";
    test::WriteFile(dir / "make.py", script);
    int status = 0;
    std::string log = test::Run("/usr/bin/python3 " + Quote(dir / "make.py") + " 2>&1", &status);
    ASSERT_EQ(status, 0) << log;

    void* p = nullptr;
    ASSERT_EQ(Create_Object(2, &p), 1);
    auto* doc = static_cast<IDocument*>(p);
    doc->QueryInterface(4, &p);
    auto* lay = static_cast<ILayout*>(p);
    doc->QueryInterface(0, &p);
    auto* put = static_cast<IPutData*>(p);
    // A file that is no workbook is refused and the open workbook stays.
    test::WriteFile(dir / "broken.xlsx", "not a package");
    EXPECT_EQ(doc->Open(W(dir / "broken.xlsx")), 0);
    EXPECT_EQ(put->PutValue(L"x"), 0);
    ASSERT_EQ(doc->Open(W(source)), 1);
    EXPECT_EQ(doc->Open(W(dir / "missing.xlsx")), 0);
    ASSERT_EQ(lay->SelectSheet(2), 1);
    ASSERT_EQ(put->PutCellText(L"added", 2, 1), 1);
    // After Open alone there is no sheet for pictures.
    EXPECT_EQ(put->AddPicture(W(source), 0, 0, 0, 0), 0);
    ASSERT_EQ(doc->SaveAs(W(dir / "again.xlsx")), 1);
    doc->CloseAndQuit();
    Delete_Object();

    std::set<std::string> facts = Facts(dir / "again.xlsx");
    for (const char* e : {"sheet Werte", "sheet Zwei", "Werte A1 value 'Kopf'",
                          "Werte A1 font bold=1 size=12 name=Arial color=None", "Werte B2 value 2.5",
                          "Werte B2 fill FFFFFF00", "Werte C3 value '=B2*2'", "Werte merge D1:E2",
                          "Werte width B 30.0", "Zwei A1 value '二'", "Zwei A2 value 'added'"})
        EXPECT_TRUE(facts.count(e)) << e;
}

TEST(AutomationPeerTest, DatabaseToWorkbookThroughTheSqliteDriver)
{
    TempFolder dir;
    test::WriteFile(dir / "make.sql", "CREATE TABLE meters (id INTEGER, name TEXT, volts REAL);\n"
                                      "INSERT INTO meters VALUES (1, '功率计 1', 230.5);\n"
                                      "INSERT INTO meters VALUES (7, 'QW46', 229.75);\n"
                                      "CREATE TABLE empty (x TEXT, y TEXT);\n");
    int status = 0;
    test::Run("sqlite3 " + Quote(dir / "v.db") + " < " + Quote(dir / "make.sql"), &status);
    ASSERT_EQ(status, 0);
    const std::string demo = Quote(Utility::GetProgramFolder() + "/OfficeDemo");
    std::string log = test::Run(
        demo + " db-to-xlsx " + Quote(dir / "v.db") + " " + Quote(dir / "v.xlsx") + " 2>&1", &status);
    ASSERT_EQ(status, 0) << log;
    std::set<std::string> facts = Facts(dir / "v.xlsx");
    for (const char* e : {"sheet meters", "sheet empty", "meters A1 value 'id'", "meters C1 value 'volts'",
                          "meters B2 value '功率计 1'", "meters C2 value 230.5", "meters A3 value 7",
                          "meters B3 value 'QW46'", "empty A1 value 'x'", "empty B1 value 'y'"})
        EXPECT_TRUE(facts.count(e)) << e;
    EXPECT_FALSE(facts.count("meters A4 value 1"));
    for (const std::string& f : facts)
        EXPECT_NE(f.rfind("empty A2", 0), 0u) << f; // the header only
    auto csv = SofficeCsv(dir / "v.xlsx", {"meters", "empty"});
    EXPECT_EQ(csv["meters"], "id,name,volts\n1,功率计 1,230.5\n7,QW46,229.75\n");
    EXPECT_EQ(csv["empty"], "x,y\n");

    // A missing database is a box with the driver's text, and no workbook of it.
    for (const char* missing : {"missing.db", "missing.mdb"}) {
        log = test::Run(demo + " db-to-xlsx " + Quote(dir / missing) + " " + Quote(dir / "m.xlsx") + " 2>&1",
                        &status);
        EXPECT_NE(status, 0) << missing;
        EXPECT_NE(log.find("box: Database error: "), std::string::npos) << log;
        EXPECT_NE(log.find("not done: Open"), std::string::npos) << log;
    }
}

} // namespace
