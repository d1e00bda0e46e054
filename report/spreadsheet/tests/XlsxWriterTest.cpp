// The .xlsx writer and its package editor, checked in the parts they write.
#include "compat/package/FolderPacker.h"
#include "report/spreadsheet/file/XlsxReporter.h"
#include "report/spreadsheet/file/_office7x.h"
#include "report/spreadsheet/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <limits>

using namespace report;
using namespace compat::package;
using report::test::ReadFile;
using report::test::ReadZip;
using report::test::TempFolder;
using report::test::W;
using report::test::WriteFile;

namespace fs = std::filesystem;

namespace {

// The template with sheet 1's sheetData replaced by `rows`, and the shared-string table holding `strings`.
std::string TemplateWithRows(const TempFolder& dir, const std::string& rows, const std::string& strings = {})
{
    std::string unpacked = dir / "tpl";
    EXPECT_TRUE(FolderPacker::Unpack(report::test::TemplatePath(), unpacked));
    std::string sheet = unpacked + "/xl/worksheets/sheet1.xml";
    std::string xml = ReadFile(sheet);
    std::size_t at = xml.find("<sheetData></sheetData>");
    EXPECT_NE(at, std::string::npos);
    xml.replace(at, std::strlen("<sheetData></sheetData>"), "<sheetData>" + rows + "</sheetData>");
    WriteFile(sheet, xml);
    if (!strings.empty()) {
        std::string sst = unpacked + "/xl/sharedStrings.xml";
        xml = ReadFile(sst);
        at = xml.find("/>", xml.find("<sst "));
        EXPECT_NE(at, std::string::npos);
        xml.replace(at, 2, ">" + strings + "</sst>");
        WriteFile(sst, xml);
    }
    std::string packed = dir / "fixture.xlsx";
    EXPECT_TRUE(FolderPacker::Pack(unpacked, packed));
    return packed;
}

std::string SheetXml(const std::string& xlsx, int n = 1)
{
    return ReadZip(xlsx)["xl/worksheets/sheet" + std::to_string(n) + ".xml"];
}

// The "r" attributes of the elements named `tag`, in document order.
std::vector<std::string> Refs(const std::string& xml, const std::string& tag)
{
    std::vector<std::string> out;
    for (std::size_t at = xml.find("<" + tag + " "); at != std::string::npos;
         at = xml.find("<" + tag + " ", at + 1)) {
        std::size_t end = xml.find('>', at);
        std::size_t r = xml.find(" r=\"", at);
        if (r < end)
            out.push_back(xml.substr(r + 4, xml.find('"', r + 4) - r - 4));
    }
    return out;
}

TEST(XlsxCellRefs, ColumnLettersAndOrder)
{
    const std::pair<int, const char*> letters[] = {{0, "A"},   {25, "Z"},   {26, "AA"},   {51, "AZ"},
                                                   {52, "BA"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
    for (auto [column, text] : letters)
        EXPECT_EQ(ColumnLetters(column), text) << column;
    EXPECT_LT(CompareCellRefs("Z1", "AA1"), 0);
    EXPECT_GT(CompareCellRefs("B1", "A9"), 0);
    EXPECT_LT(CompareCellRefs("A10", "A9"), 0); // the rest compares as text
    EXPECT_EQ(CompareCellRefs("C3", "C3"), 0);
}

TEST(XlsxCells, NewRowsAndCellsGoInOrder)
{
    TempFolder dir;
    std::string tpl =
        TemplateWithRows(dir, "<row r=\"2\"><c r=\"B2\"><v>1</v></c><c r=\"D2\"><v>2</v></c></row>"
                              "<row r=\"3\"/><row r=\"7\"/>");
    CXlsxReporter x;
    ASSERT_EQ(x.Open(W(tpl)), 1) << x.LastError();
    EXPECT_EQ(x.SetNumber(0, 1, 2, 3), 1);  // C2 between B2 and D2
    EXPECT_EQ(x.SetNumber(0, 1, 0, 4), 1);  // A2 first
    EXPECT_EQ(x.SetNumber(0, 1, 26, 5), 1); // AA2 after D2
    EXPECT_EQ(x.SetNumber(0, 1, 25, 6), 1); // Z2 before AA2
    EXPECT_EQ(x.SetNumber(0, 4, 0, 7), 1);  // row 5 between 3 and 7
    EXPECT_EQ(x.SetNumber(0, 0, 0, 8), 1);  // row 1 before row 2
    EXPECT_EQ(x.SetNumber(0, 9, 1, 9), 1);  // row 10 last
    EXPECT_EQ(x.SetNumber(0, 1, 3, 10), 1); // D2 exists: rewritten in place
    ASSERT_EQ(x.SaveAs(W(dir / "out.xlsx")), 1) << x.LastError();
    std::string xml = SheetXml(dir / "out.xlsx");
    EXPECT_EQ(Refs(xml, "row"), (std::vector<std::string>{"1", "2", "3", "5", "7", "10"}));
    EXPECT_EQ(Refs(xml, "c"),
              (std::vector<std::string>{"A1", "A2", "B2", "C2", "D2", "Z2", "AA2", "A5", "B10"}));
    EXPECT_NE(xml.find("<c r=\"D2\"><v>10</v></c>"), std::string::npos) << xml;
    // The dimension covers what was written.
    EXPECT_NE(xml.find("<dimension ref=\"A1:AA10\""), std::string::npos) << xml;
}

// A target in a folder that does not exist is refused with the folder's name; the folder is not made.
TEST(XlsxCells, ATargetInAMissingFolderIsRefused)
{
    TempFolder dir;
    CXlsxReporter x;
    ASSERT_EQ(x.Open(W(TemplateWithRows(dir, ""))), 1) << x.LastError();
    EXPECT_EQ(x.SaveAs(W(dir / "no/such/out.xlsx")), 0);
    EXPECT_NE(x.LastError().find(dir / "no/such"), std::string::npos) << x.LastError();
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

TEST(XlsxCells, StyledEmptyCellTakesTheValueInItsOwnElement)
{
    TempFolder dir;
    std::string tpl = TemplateWithRows(dir, "<row r=\"1\"><c r=\"A1\" s=\"1\"/></row>");
    CXlsxReporter x;
    ASSERT_EQ(x.Open(W(tpl)), 1);
    EXPECT_EQ(x.SetNumber(0, 0, 0, 2.5), 1);
    EXPECT_EQ(x.SetStyle(0, 0, 1, 1), 1);
    EXPECT_EQ(x.ClearStyle(0, 0, 1), 1);
    ASSERT_EQ(x.SaveAs(W(dir / "out.xlsx")), 1);
    std::string xml = SheetXml(dir / "out.xlsx");
    EXPECT_NE(xml.find("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>2.5</v></c><c r=\"B1\" /></row>"),
              std::string::npos)
        << xml;
}

// The template's own texts keep their spaces: runs of blanks, and blanks at either end.
TEST(XlsxCells, TemplateTextsKeepTheirSpaces)
{
    TempFolder dir;
    std::string tpl = TemplateWithRows(
        dir,
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
        "<c r=\"B1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">in  line </t></is></c></row>",
        "<si><t xml:space=\"preserve\">  two  spaces </t></si>");
    CXlsxReporter x;
    ASSERT_EQ(x.Open(W(tpl)), 1) << x.LastError();
    ASSERT_EQ(x.SetText(0, 1, 0, L"new"), 1);
    ASSERT_EQ(x.SaveAs(W(dir / "out.xlsx")), 1);
    EXPECT_EQ(report::test::Dump("xlsx", dir / "out.xlsx"),
              "sheet Sheet1\nsheet Sheet2\nsheet Sheet3\n"
              "Sheet1!A1 s   two  spaces \nSheet1!B1 s in  line \nSheet1!A2 s new\n");
}

// Only the cell formats the template defines can be given: a number beyond them would make a workbook
// that does not open.
TEST(XlsxCells, StylesAreThoseOfTheTemplate)
{
    TempFolder dir;
    _office7x w;
    ASSERT_EQ(w.Open(W(report::test::TemplatePath())), 1);
    EXPECT_EQ(w.SetCellStyle(0, 0, 2), 0); // the template defines formats 0 and 1
    EXPECT_EQ(w.SetCellStyle(0, 0, 7), 0);
    EXPECT_EQ(w.SetCellStyle(0, 0, 1), 1);
    EXPECT_EQ(w.SetCellStyle(0, 1, 0), 1);
    ASSERT_EQ(w.SaveAs(W(dir / "out.xlsx")), 1);
    EXPECT_EQ(report::test::Dump("xlsx", dir / "out.xlsx"),
              "sheet Sheet1\nsheet Sheet2\nsheet Sheet3\nSheet1!A1 style bold=1 color=FFFF0000\n");
}

// A number is written so that it reads back as the same double (no narrowing, no fixed decimals).
TEST(XlsxCells, NumbersReadBackEqual)
{
    const double values[] = {1234567.891,
                             -0.0004,
                             0.1,
                             2.5,
                             1e-300,
                             9.91e37,
                             -9.86e37,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::denorm_min(),
                             -0.0,
                             123456789012345678.0};
    TempFolder dir;
    CXlsxReporter x;
    ASSERT_EQ(x.Open(W(report::test::TemplatePath())), 1);
    int row = 0;
    for (double v : values)
        ASSERT_EQ(x.SetNumber(0, row++, 0, v), 1);
    EXPECT_EQ(x.SetNumber(0, row, 0, std::nan("")), 0);
    EXPECT_EQ(x.SetNumber(0, row, 0, std::numeric_limits<double>::infinity()), 0);
    ASSERT_EQ(x.SaveAs(W(dir / "out.xlsx")), 1);
    std::string xml = SheetXml(dir / "out.xlsx");
    std::size_t i = 0;
    for (std::size_t at = xml.find("<v>"); at != std::string::npos; at = xml.find("<v>", at + 1), ++i) {
        ASSERT_LT(i, std::size(values));
        std::string text = xml.substr(at + 3, xml.find("</v>", at) - at - 3);
        double back = std::strtod(text.c_str(), nullptr);
        EXPECT_EQ(back, values[i]) << text;
        EXPECT_EQ(std::signbit(back), std::signbit(values[i]));
    }
    EXPECT_EQ(i, std::size(values));
}

// Long texts are cut to 1000 bytes at a character boundary, never inside a character.
TEST(XlsxCells, LongTextIsCutBetweenCharacters)
{
    TempFolder dir;
    CXlsxReporter x;
    ASSERT_EQ(x.Open(W(report::test::TemplatePath())), 1);
    std::wstring text(999, L'a');
    text += L"中文";
    ASSERT_EQ(x.SetText(0, 0, 0, text), 1);
    std::wstring cjk;
    for (int i = 0; i < 400; ++i)
        cjk += L"电";
    ASSERT_EQ(x.SetText(0, 1, 0, cjk), 1);
    ASSERT_EQ(x.SaveAs(W(dir / "out.xlsx")), 1);
    std::string sst = ReadZip(dir / "out.xlsx")["xl/sharedStrings.xml"];
    EXPECT_NE(sst.find("<t>" + std::string(999, 'a') + "</t>"), std::string::npos);
    std::string cut;
    for (int i = 0; i < 333; ++i)
        cut += "\xE7\x94\xB5"; // 333 whole characters of 3 bytes: 999 bytes
    EXPECT_NE(sst.find("<t>" + cut + "</t>"), std::string::npos);
}

TEST(XlsxCells, EveryTextGetsItsOwnEntry)
{
    TempFolder dir;
    CXlsxReporter x;
    ASSERT_EQ(x.Open(W(report::test::TemplatePath())), 1);
    ASSERT_EQ(x.SetText(0, 0, 0, L"same"), 1);
    ASSERT_EQ(x.SetText(0, 0, 1, L"same"), 1);
    // Characters XML cannot hold, and text that looks like their escape, are escaped as SpreadsheetML says.
    ASSERT_EQ(x.SetText(0, 1, 0, L"a\x01z _x0041_"), 1);
    ASSERT_EQ(x.SetText(0, 0, 0, L"other"), 1); // A1 now shows entry 3; entry 0 stays unused
    ASSERT_EQ(x.SaveAs(W(dir / "out.xlsx")), 1);
    auto zip = ReadZip(dir / "out.xlsx");
    EXPECT_NE(zip["xl/sharedStrings.xml"].find("<t>a_x0001_z _x005F_x0041_</t>"), std::string::npos);
    EXPECT_NE(zip["xl/sharedStrings.xml"].find("count=\"4\" uniqueCount=\"4\""), std::string::npos)
        << zip["xl/sharedStrings.xml"];
    EXPECT_NE(
        zip["xl/worksheets/sheet1.xml"].find("<c r=\"A1\" t=\"s\"><v>3</v></c><c r=\"B1\" t=\"s\"><v>1</v>"),
        std::string::npos)
        << zip["xl/worksheets/sheet1.xml"];
}

// Texts read back by another program as they were written: markup characters, line ends (a carriage
// return among them), blanks at the ends, and text that looks like a character reference.
TEST(XlsxCells, TextsReadBackAsWritten)
{
    TempFolder dir;
    CXlsxReporter x;
    ASSERT_EQ(x.Open(W(report::test::TemplatePath())), 1);
    const wchar_t* texts[] = {L"R&#x41; &#65; &amp;", L"a<b>&\"c'd", L"one\r\ntwo\tthree", L" edge ",
                              L"电压"};
    int row = 0;
    for (const wchar_t* text : texts)
        ASSERT_EQ(x.SetText(0, row++, 1, text), 1);
    ASSERT_EQ(x.SaveAs(W(dir / "out.xlsx")), 1);
    EXPECT_EQ(report::test::Dump("xlsx", dir / "out.xlsx"),
              "sheet Sheet1\nsheet Sheet2\nsheet Sheet3\n"
              "Sheet1!B1 s R&#x41; &#65; &amp;\nSheet1!B2 s a<b>&\"c'd\nSheet1!B3 s one\r\\ntwo\\tthree\n"
              "Sheet1!B4 s  edge \nSheet1!B5 s 电压\n");
}

TEST(XlsxWriter, SheetsAndTheirLimits)
{
    TempFolder dir;
    _office7x w;
    ASSERT_EQ(w.Open(W(report::test::TemplatePath())), 1);
    EXPECT_EQ(w.SelectSheet(9), 1);
    EXPECT_EQ(w.SetCellNumber(0, 0, 1), 0); // the template has three sheets
    EXPECT_EQ(w.SelectSheet(10), 0);
    EXPECT_EQ(w.SelectSheet(-1), 0);
    EXPECT_EQ(w.SetCellNumber(0, 0, 1), 0); // still sheet 9
    EXPECT_EQ(w.SelectSheet(0), 1);
    EXPECT_EQ(w.SetCellNumber(-1, 0, 1), 0);
    EXPECT_EQ(w.SetCellNumber(1048576, 0, 1), 0);
    EXPECT_EQ(w.SetCellNumber(0, 16384, 1), 0);
    EXPECT_EQ(w.SetCellNumber(1048575, 16383, 1), 1);
    EXPECT_EQ(w.AddSheet(L"Second"), 1);
    EXPECT_EQ(w.SetCellText(0, 0, L"on the second"), 1);
    EXPECT_EQ(w.AddSheet(L"Third"), 1);
    EXPECT_EQ(w.DeleteSheet(L"ignored"), 1);
    EXPECT_EQ(w.DeleteSheet(L"ignored"), 0); // already gone
    EXPECT_EQ(w.AddSheet(L"Fourth"), 0);     // the template has no fourth sheet
    EXPECT_EQ(w.SetSaveObserver(nullptr), 0);
    ASSERT_EQ(w.SaveAs(W(dir / "out.xlsx")), 1);
    EXPECT_EQ(w.SaveAs(W(dir / "again.xlsx")), 0); // closed by the first SaveAs
    EXPECT_FALSE(fs::exists(dir / "again.xlsx"));
    EXPECT_EQ(w.SetCellNumber(0, 0, 1), 0);
    auto zip = ReadZip(dir / "out.xlsx");
    const std::string& workbook = zip["xl/workbook.xml"];
    EXPECT_NE(workbook.find("name=\"Second\""), std::string::npos);
    EXPECT_EQ(workbook.find("sheetId=\"3\""), std::string::npos);
    EXPECT_EQ(zip.count("xl/worksheets/sheet3.xml"), 1u); // the deleted sheet's part stays
    EXPECT_NE(zip["xl/worksheets/sheet1.xml"].find("<dimension ref=\"A1:XFD1048576\""), std::string::npos);
}

// A sheet name that a spreadsheet program would not take (or XML not hold) is refused, so that a
// workbook reported as written also opens.
TEST(XlsxWriter, SheetNamesThatCannotBeOpenedAreRefused)
{
    TempFolder dir;
    _office7x w;
    ASSERT_EQ(w.Open(W(report::test::TemplatePath())), 1);
    for (const wchar_t* bad : {L"a\x01b", L"", L"bad:name", L"a/b", L"[x]", L"'quoted'",
                               L"a name longer than thirty-one ch", L"Sheet2", L"SHEET3"})
        EXPECT_EQ(w.RenameSheet(bad), 0) << report::test::Quote(std::string(bad, bad + std::wcslen(bad)));
    EXPECT_EQ(w.RenameSheet(L"Sheet1"), 1); // its own name
    EXPECT_EQ(w.RenameSheet(L"数据 1"), 1);
    EXPECT_EQ(w.AddSheet(L"数据 1"), 0); // another sheet's name: moves on, keeps the name
    EXPECT_EQ(w.SetCellText(0, 0, L"on the second"), 1);
    ASSERT_EQ(w.SaveAs(W(dir / "out.xlsx")), 1);
    EXPECT_EQ(report::test::Dump("xlsx", dir / "out.xlsx"),
              "sheet 数据 1\nsheet Sheet2\nsheet Sheet3\nSheet2!A1 s on the second\n");
}

// A workbook keeps at least one sheet: one without any is not a workbook spreadsheet programs open.
TEST(XlsxWriter, TheLastSheetStays)
{
    TempFolder dir;
    _office7x w;
    ASSERT_EQ(w.Open(W(report::test::TemplatePath())), 1);
    for (int sheet : {0, 2})
        ASSERT_TRUE(w.SelectSheet(sheet) && w.DeleteSheet(L"")) << sheet;
    ASSERT_EQ(w.SelectSheet(1), 1);
    EXPECT_EQ(w.DeleteSheet(L""), 0);
    ASSERT_EQ(w.SetCellNumber(0, 0, 2), 1);
    ASSERT_EQ(w.SaveAs(W(dir / "out.xlsx")), 1);
    EXPECT_EQ(report::test::Dump("xlsx", dir / "out.xlsx"), "sheet Sheet2\nSheet2!A1 n 2.0\n");
}

// Everything but the three edited kinds of part reaches the output byte for byte: the look is the template's.
TEST(XlsxWriter, TemplatePartsSurviveUnchanged)
{
    TempFolder dir;
    _office7x w;
    ASSERT_EQ(w.Open(W(report::test::TemplatePath())), 1);
    ASSERT_EQ(w.SetCellText(0, 0, L"x"), 1);
    ASSERT_EQ(w.SetCellStyle(0, 0, 1), 1);
    ASSERT_EQ(w.SaveAs(W(dir / "out.xlsx")), 1);
    auto before = ReadZip(report::test::TemplatePath());
    auto after = ReadZip(dir / "out.xlsx");
    std::vector<std::string> names;
    for (const auto& [name, content] : before)
        names.push_back(name);
    for (const auto& [name, content] : after)
        EXPECT_EQ(before.count(name), 1u) << name;
    EXPECT_EQ(after.size(), before.size());
    for (const std::string& name : names) {
        if (name == "xl/workbook.xml" || name == "xl/sharedStrings.xml" ||
            name.rfind("xl/worksheets/", 0) == 0)
            continue;
        EXPECT_EQ(after[name], before[name]) << name;
    }
    EXPECT_NE(after["xl/styles.xml"].find("<cellXfs count=\"2\">"), std::string::npos);
}

// Each editor has a temporary folder of its own, gone after SaveAs, Close or its end.
TEST(XlsxWriter, TemporaryFoldersAreUniqueAndRemoved)
{
    TempFolder dir;
    std::string folderA, folderB;
    {
        CXlsxReporter a, b;
        ASSERT_EQ(a.Open(W(report::test::TemplatePath())), 1);
        ASSERT_EQ(b.Open(W(report::test::TemplatePath())), 1);
        folderA = a.TempFolder();
        folderB = b.TempFolder();
        EXPECT_NE(folderA, folderB);
        EXPECT_TRUE(FolderExists(folderA));
        EXPECT_TRUE(FolderExists(folderB));
        ASSERT_EQ(a.SetText(0, 0, 0, L"a"), 1);
        ASSERT_EQ(b.SetText(0, 0, 0, L"b"), 1);
        // Opening b again does not touch a.
        ASSERT_EQ(b.Open(W(report::test::TemplatePath())), 1);
        EXPECT_FALSE(FolderExists(folderB));
        folderB = b.TempFolder();
        ASSERT_EQ(a.SaveAs(W(dir / "a.xlsx")), 1);
        EXPECT_FALSE(FolderExists(folderA));
        EXPECT_TRUE(FolderExists(folderB));
    }
    EXPECT_FALSE(FolderExists(folderB));
    EXPECT_EQ(report::test::Dump("xlsx", dir / "a.xlsx"),
              "sheet Sheet1\nsheet Sheet2\nsheet Sheet3\nSheet1!A1 s a\n");
}

TEST(XlsxWriter, BadTemplatesAreRefused)
{
    TempFolder dir;
    WriteFile(dir / "not.xlsx", "this is not a zip archive");
    report::test::MakeZip(dir / "noworkbook.xlsx", {{"xl/worksheets/sheet1.xml", "<worksheet/>"}});
    report::test::MakeZip(dir / "nosheet.xlsx", {{"xl/workbook.xml", "<workbook/>"}});
    report::test::MakeZip(dir / "badworkbook.xlsx",
                          {{"xl/workbook.xml", "<workbook"}, {"xl/worksheets/sheet1.xml", "<worksheet/>"}});
    for (const char* name :
         {"missing.xlsx", "not.xlsx", "noworkbook.xlsx", "nosheet.xlsx", "badworkbook.xlsx"}) {
        CXlsxReporter x;
        EXPECT_EQ(x.Open(W(dir / name)), 0) << name;
        EXPECT_FALSE(x.LastError().empty()) << name;
        EXPECT_TRUE(x.TempFolder().empty()) << name; // nothing left behind
        EXPECT_EQ(x.SetNumber(0, 0, 0, 1), 0);
        EXPECT_EQ(x.SaveAs(W(dir / "out.xlsx")), 0);
    }
    EXPECT_FALSE(fs::exists(dir / "out.xlsx"));

    // Without a shared-string table, numbers still work and texts say they failed.
    report::test::MakeZip(
        dir / "nosst.xlsx",
        {{"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\" sheetId=\"1\"/></sheets></workbook>"},
         {"xl/worksheets/sheet1.xml", "<worksheet><dimension ref=\"A1\"/><sheetData/></worksheet>"}});
    CXlsxReporter x;
    ASSERT_EQ(x.Open(W(dir / "nosst.xlsx")), 1);
    EXPECT_EQ(x.SetText(0, 0, 0, L"t"), 0);
    EXPECT_EQ(x.SetNumber(0, 0, 0, 1), 1);
}

} // namespace
