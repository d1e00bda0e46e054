// The report object's slots over a python-docx template, read back with python-docx (and the package XML
// where python-docx is silent).
#include "compat/office/WordDocument.h"
#include "compat/winmsg/WinMsg.h"
#include "report/word_report/tests/DocTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <filesystem>
#include <functional>
#include <thread>
#include <unistd.h>

using namespace report;
using namespace report::doctest;

namespace {

constexpr std::uint32_t kGrey = 12566463; // 0xBFBFBF, what the report views shade with
constexpr std::uint32_t kRed = 0x0000FF;  // red in the low byte

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeTemplate(dir / "template.docx");
        report.reset(CreateReportObj(W(dir / "template.docx")));
        ASSERT_TRUE(report);
    }
    std::vector<std::string> Saved()
    {
        report->SaveAsDocument(W(dir / "out.docx"));
        EXPECT_TRUE(boxes.texts.empty()) << compat::office::ToUtf8(boxes.texts.front());
        return Dump(dir / "out.docx");
    }
    std::size_t Paragraphs(const std::vector<std::string>& lines) { return With(lines, "P|").size(); }

    TempFolder dir;
    Boxes boxes;
    ReportPtr report;
};

TEST_F(ReportTest, ParagraphsRunsAndTheirFormatting)
{
    report->MoveToEnd();
    report->SetFontBold(true);
    report->WriteParagraph(L"Bold centred", 1);
    report->SetFontBold(false);
    report->SetFontSize(14);
    report->SetFontColor(kRed);
    report->SetFontName(L"Liberation Serif");
    report->WriteParagraph(L"Red at 14", 2);
    report->WriteParagraph(L"", 2); // an empty text still ends one paragraph, in the alignment kept
    report->ResetFont();
    report->WriteParagraph(L"Plain", 0);
    auto lines = Saved();
    EXPECT_TRUE(Has(lines, "P|1|Logo: [logo]Bold centred")); // the end is the end of the last paragraph
    EXPECT_TRUE(Has(lines, "R|1|||Bold centred"));
    EXPECT_TRUE(Has(lines, "P|2|Red at 14"));
    EXPECT_TRUE(Has(lines, "R|0|14.0|FF0000|Red at 14"));
    EXPECT_TRUE(Has(lines, "P|2|"));
    EXPECT_TRUE(Has(lines, "R||||Plain")) << "ResetFont leaves the style's formatting only";
    std::string xml = doctest::Run("unzip -p " + Quote(dir / "out.docx") + " word/document.xml");
    EXPECT_NE(xml.find("w:ascii=\"Liberation Serif\""), std::string::npos);
}

TEST_F(ReportTest, ParagraphBreakCounts)
{
    report->MoveToEnd();
    const std::size_t before = Paragraphs(Dump((report->SaveAsDocument(W(dir / "a.docx")), dir / "a.docx")));
    struct Case {
        bool typeParagraphs;
        std::int32_t count;
        std::size_t added;
    };
    // TypeParagraphs takes the low 16 bits, signed: 65537 is 1 and 65535 is -1.
    const Case cases[] = {{true, 0, 0},  {true, 65537, 1}, {true, 65535, 0}, {true, 3, 3},
                          {false, 0, 0}, {false, -2, 0},   {false, 2, 2}};
    std::size_t expected = before;
    for (const Case& c : cases) {
        if (c.typeParagraphs)
            report->TypeParagraphs(c.count);
        else
            report->NewParagraphs(c.count);
        expected += c.added;
        report->SaveAsDocument(W(dir / "b.docx"));
        EXPECT_EQ(Paragraphs(Dump(dir / "b.docx")), expected) << c.typeParagraphs << " " << c.count;
    }
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(ReportTest, HeaderAndFooterTextsKeepTheMainTextSize)
{
    report->MoveToEnd();
    report->SetFontSize(14);
    report->SetHeaderText(L"Head text ", 9);
    report->SetFooterText(L"Foot text", 7);
    report->WriteParagraph(L"After the header", 0);
    auto lines = Saved();
    EXPECT_TRUE(Has(lines, "R||14.0||After the header"));
    // Typed at the start of the header, before the template's own text (8 pt), at 9 pt.
    EXPECT_TRUE(Has(lines, "H|default|Head text Template header|16,18"));
    EXPECT_TRUE(Has(lines, "F|default|Foot text|0"));
}

TEST_F(ReportTest, PageNumbersWithAndWithoutTheFirstPage)
{
    for (bool first : {true, false}) {
        ReportPtr r(CreateReportObj(W(dir / "template.docx")));
        r->SetFooterText(L"Foot", 9);
        r->InsertPageNumbers(first);
        std::string out = dir / (first ? "first.docx" : "nofirst.docx");
        r->SaveAsDocument(W(out));
        auto lines = Dump(out);
        EXPECT_TRUE(Has(lines, "F|default|Foot\\n1|1")) << first;
        EXPECT_TRUE(Has(lines, std::string("S|titlePg|") + (first ? "0" : "1"))) << first;
        if (!first) {
            // The first page has the footer text and the header, but no number.
            EXPECT_TRUE(Has(lines, "F|first|Foot|0"));
            EXPECT_TRUE(Has(lines, "H|first|Template header|16"));
        }
    }
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(ReportTest, TablesAreAddedInOrderAndWrittenCellByCell)
{
    ReportTable* a = report->AddTable(2, 3, 1);
    ReportTable* b = report->AddTable(1, 2, 0);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(report->SetTableAlignment(a, 1));
    // Move to end false: the next cell is selected by its own call.
    report->SetCellText(a, 1, 1, L"Item", false, true);
    report->SetCellText(a, 1, 2, L"U", false, true);
    report->SetCellText(a, 1, 3, L"I", false, true);
    report->SetCellText(a, 2, 1, L"E1", false, false);
    report->SetCellText(b, 1, 1, L"second", true, true);
    // SetCellText leaves 11-point bold text on the selection.
    report->WriteParagraph(L"After", 0);
    auto lines = Saved();
    EXPECT_TRUE(Has(lines, "TA|2|1"));
    EXPECT_TRUE(Has(lines, "C|2|1|1|1||||center|Item"));
    EXPECT_TRUE(Has(lines, "C|2|1|3|1||||center|I"));
    EXPECT_TRUE(Has(lines, "C|2|2|1|1||||center|E1"));
    EXPECT_TRUE(Has(lines, "C|3|1|1|1||||center|second")) << "the second table follows the first";
    EXPECT_TRUE(Has(lines, "R|1|11.0||After"));
    std::string xml = doctest::Run("unzip -p " + Quote(dir / "out.docx") + " word/document.xml");
    EXPECT_NE(xml.find("<w:b w:val=\"1\"/><w:bCs w:val=\"1\"/><w:sz w:val=\"22\"/>"), std::string::npos);
}

TEST_F(ReportTest, MergesSplitsDiagonalsAndShading)
{
    ReportTable* u = report->AddTable(2, 3, 1);
    report->SetTableRowColor(u, 2, kGrey); // exactly the table's three columns
    ReportTable* t = report->AddTable(3, 3, 1);
    report->SetTableRowColor(t, 1, kGrey);
    report->SetTableColumnColor(t, 1, kRed); // every row's first cell, the first row's again
    report->SetCellText(t, 1, 2, L"left", false, false);
    report->SetCellText(t, 1, 3, L"right", false, false);
    report->MergeCellsInRow(t, 1, 2, 3);
    report->SetCellText(t, 2, 3, L"top", false, false);
    report->MergeCellsInColumn(t, 3, 2, 3);
    report->DrawCellDiagonal(t, 3, 1);
    report->SplitCell(t, 2, 2, 2, 2);
    report->SetCellColor(t, 2, 3, 0x00336699);
    auto lines = Saved();
    std::size_t grey = 0;
    for (const std::string& l : With(lines, "C|2|"))
        grey += l.find("|BFBFBF|") != std::string::npos ? 1 : 0;
    EXPECT_EQ(grey, 3u);
    EXPECT_EQ(With(lines, "C|2|2|").size(), 3u);
    const char* const expected[] = {
        "C|3|1|1|1||FF0000|||",
        // The merged cell keeps both texts and spans the three grid columns the split left under it.
        "C|3|1|2|3||BFBFBF||center|left\\nright",
        // The split cell became two columns over two rows; the row's other cells reach down over the new row.
        "C|3|2|1|1|restart|FF0000|||",
        "C|3|2|2|1|||||",
        "C|3|2|3|1||996633|||",
        "C|3|2|4|1|restart|||center|top",
        "C|3|3|1|1|on|FF0000|||",
        "C|3|3|2|1|||||",
        "C|3|3|3|1|||||",
        "C|3|3|4|1|on|||center|",
        "C|3|4|1|1||FF0000|single||",
        "C|3|4|2|2|||||",
        "C|3|4|3|1|on||||",
    };
    EXPECT_EQ(With(lines, "C|3|").size(), std::size(expected));
    for (const char* line : expected)
        EXPECT_TRUE(Has(lines, line)) << line;
}

TEST_F(ReportTest, FillsDownAndRightFromACell)
{
    ReportTable* t = report->AddTable(3, 3, 1);
    const std::wstring down[] = {L"d1", L"d2", L"d3"};
    const std::wstring right[] = {L"r1", L"r2"};
    report->SetCellText(t, 3, 2, L"old", false, false);
    report->FillColumnFromCell(t, 1, 1, down, kRed, 3);
    report->FillRowFromCell(t, 3, 2, right, 0x00FF0000, 2); // typed in front of what the cells hold
    const std::wstring block[] = {L"b11", L"b12"};
    report->FillCellBlock(t, 1, 2, 1, 2, block);
    report->FillRowFromCell(t, 2, 3, right, 0, 0); // a count of 0 only moves the selection
    report->WriteParagraph(L"End", 0);
    auto lines = Saved();
    EXPECT_TRUE(Has(lines, "C|2|1|1|1|||||d1"));
    EXPECT_TRUE(Has(lines, "C|2|2|1|1|||||d2"));
    EXPECT_TRUE(Has(lines, "C|2|3|1|1|||||d3"));
    EXPECT_TRUE(Has(lines, "C|2|3|2|1||||center|r1"));
    EXPECT_TRUE(Has(lines, "C|2|3|3|1|||||r2"));
    EXPECT_TRUE(Has(lines, "C|2|1|2|1|||||b11"));
    EXPECT_TRUE(Has(lines, "C|2|1|3|1|||||b12"));
    // The colour reaches the starting cell only.
    EXPECT_TRUE(Has(lines, "CR|2|1|1|FF0000|d1"));
    EXPECT_TRUE(Has(lines, "CR|2|2|1||d2"));
    EXPECT_TRUE(Has(lines, "CR|2|3|2|0000FF|r1"));
    EXPECT_TRUE(Has(lines, "CR|2|3|3||r2"));
    auto paragraphs = With(lines, "P|");
    EXPECT_EQ(paragraphs[paragraphs.size() - 2], "P|0|End");
    EXPECT_TRUE(Has(lines, "C|2|2|3|1|||||"));
}

TEST_F(ReportTest, BookmarkTextsAndTheFillMarkup)
{
    report->SetBookmarkText(L"reportTitle", L"Power report", kRed);
    report->SetBookmarkText(L"labName", L"", 0);
    report->FillBookmarksFromMarkup(
        L"<fill><col bk=\"colStart\"><v>1</v><v>2</v><v>3</v></col>"
        L"<Col bk=\"rowStart\"><v>no</v></Col><ROW bk=\"rowStart\"><v>no</v></ROW>"
        L"<row bk=\"row\" bk2=\"x\" bk=\"Start\"><v>a</v><v>b</v></row></fill>");
    EXPECT_TRUE(boxes.texts.empty());
    // Markup cut short (the root is never closed) is read as far as it goes, without a box.
    report->FillBookmarksFromMarkup(L"<fill><col bk=\"labName\"><v>cut</v></col>");
    EXPECT_TRUE(boxes.texts.empty());
    report->SetBookmarkText(L"noSuchMark", L"x", 0);
    ASSERT_EQ(boxes.texts.size(), 1u); // shown, and the object goes on
    boxes.texts.clear();
    auto lines = Saved();
    EXPECT_TRUE(Has(lines, "B|reportTitle|Power report"));
    EXPECT_TRUE(Has(lines, "R|1|15.0|FF0000|Power report")) << "the template's look stays, in the colour";
    EXPECT_TRUE(Has(lines, "B|labName|cut"));
    EXPECT_TRUE(Has(lines, "P||Lab: cut"));
    EXPECT_TRUE(Has(lines, "C|1|1|2|1|||||1"));
    EXPECT_TRUE(Has(lines, "C|1|2|2|1|||||2"));
    // "Col" and "ROW" are not fill elements; the row fill comes after the column fill.
    EXPECT_TRUE(Has(lines, "C|1|3|1|1|||||a"));
    EXPECT_TRUE(Has(lines, "C|1|3|2|1|||||b3"));
    for (const std::string& l : lines)
        EXPECT_EQ(l.find("|no"), std::string::npos) << l;
}

TEST_F(ReportTest, PicturesInlineAtTheEndAtABookmarkAndFloating)
{
    std::string png = MakePicture(dir, "png", 120, 45);
    EXPECT_TRUE(report->InsertPicture(W(png)));
    EXPECT_TRUE(report->InsertPicture(W(png)));
    EXPECT_TRUE(report->InsertPictureAtBookmark(L"LogPic", W(MakePicture(dir, "jpg", 64, 32))));
    report->WriteParagraph(L"After the logo", 0); // the selection is at the end, not at the bookmark
    EXPECT_FALSE(report->InsertPictureAtBookmark(L"noSuchMark", W(png)));
    EXPECT_FALSE(report->ErrorText().empty());
    EXPECT_TRUE(boxes.texts.empty()) << "a missing bookmark goes back to the caller";
    std::vector<std::uint8_t> bytes;
    {
        std::string data = ReadFile(MakePicture(dir, "gif", 30, 20));
        bytes.assign(data.begin(), data.end());
    }
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_TRUE(report->InsertImageData(bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                                        {100, 200, 250, 260}));
    EXPECT_TRUE(
        report->InsertImageData(bytes.data(), static_cast<std::uint32_t>(bytes.size()), {10, 20, 40, 40}));
    EXPECT_FALSE(std::filesystem::exists(cwd + "/tmp.jpg"));
    auto lines = Saved();
    // 96 pixels to the inch, 914400 EMU to the inch.
    const std::string wide = "I|" + std::to_string(120 * 9525) + "|" + std::to_string(45 * 9525);
    const std::string logo = "I|" + std::to_string(64 * 9525) + "|" + std::to_string(32 * 9525);
    std::vector<std::string> inl = With(lines, "I|");
    ASSERT_EQ(inl.size(), 3u);
    EXPECT_EQ(inl[0], logo); // the bookmark comes before the end of the document
    EXPECT_EQ(inl[1], wide);
    EXPECT_EQ(inl[2], wide);
    EXPECT_TRUE(Has(lines, "B|LogPic|"));
    EXPECT_TRUE(Has(lines, "P|0|Logo: After the logo"));
    // Points to EMU: 12700 each.
    EXPECT_TRUE(Has(lines, "A|1270000|2540000|1905000|762000"));
    EXPECT_TRUE(Has(lines, "A|127000|254000|381000|254000"));
}

TEST_F(ReportTest, PictureFilesThatCannotBePlaced)
{
    TempFolder other;
    doctest::Run("echo 'not a picture' > " + Quote(other / "x.png"));
    EXPECT_FALSE(report->InsertPicture(W(other / "x.png")));
    EXPECT_FALSE(report->InsertPicture(W(other / "missing.png")));
    EXPECT_EQ(boxes.texts.size(), 2u);
    report->InsertPictureAt(W(other / "x.png"), {0, 0, 10, 10});
    EXPECT_EQ(boxes.texts.size(), 3u);
    // A folder given for the picture file: the stream opens, but its end lies beyond any memory.
    EXPECT_FALSE(report->InsertPicture(W(other.Path())));
    EXPECT_FALSE(report->InsertPictureAtBookmark(L"LogPic", W(other.Path())));
    report->InsertPictureAt(W(other.Path()), {0, 0, 10, 10});
    EXPECT_EQ(boxes.texts.size(), 6u);
    const std::uint8_t png[] = {0x89, 'P', 'N', 'G'};
    EXPECT_FALSE(report->InsertImageData(png, sizeof png, {0, 0, 10, 10}));
    boxes.texts.clear();
    EXPECT_TRUE(With(Saved(), "I|").empty());
}

TEST_F(ReportTest, SavesAndTheirFailures)
{
    report->SetBookmarkText(L"reportTitle", L"Saved", 0);
    report->SaveAsDocument(W(dir / "no/such/folder/out.docx"));
    EXPECT_EQ(boxes.texts.size(), 1u);
    boxes.texts.clear();
    report->SaveAsTemplate(W(dir / "out.dotx"));
    report->SaveAsHtml(W(dir / "out.html"));
    report->SaveAsRtf(W(dir / "out.rtf"));
    report->SaveAsText(W(dir / "out.txt"));
    auto lines = Saved(); // the object stays usable after the failed save
    EXPECT_TRUE(Has(lines, "B|reportTitle|Saved"));
    EXPECT_NE(doctest::Run("unzip -p " + Quote(dir / "out.dotx") + " '\\[Content_Types\\].xml'")
                  .find("template.main+xml"),
              std::string::npos);
    EXPECT_NE(doctest::Run("unzip -p " + Quote(dir / "out.docx") + " '\\[Content_Types\\].xml'")
                  .find("document.main+xml"),
              std::string::npos);
    EXPECT_NE(ReadFile(dir / "out.txt").find("Title: Saved\n"), std::string::npos);
    // Parts the engine never edits are packed as the template held them.
    for (const char* part : {"word/styles.xml", "word/settings.xml", "word/theme/theme1.xml"})
        EXPECT_EQ(doctest::Run("unzip -p " + Quote(dir / "template.docx") + " " + part),
                  doctest::Run("unzip -p " + Quote(dir / "out.docx") + " " + part))
            << part;
    EXPECT_TRUE(boxes.texts.empty());
}

// A browser finds the pictures of a filtered HTML page whatever the page is called: its name goes into the
// pictures' URLs, where "#", "%" and spaces mean something else.
TEST_F(ReportTest, HtmlPagesOfAnyNameFindTheirPictures)
{
    report->InsertPicture(W(MakePicture(dir, "png", 40, 30)));
    for (const char* name : {"plain.html", "report #1 100%.html", "报告 ?2.html"}) {
        const std::string page = dir / name;
        report->SaveAsHtml(W(page));
        const std::string found =
            doctest::Run("python3 -c " +
                         Quote("import sys, os, pathlib, urllib.parse, urllib.request, html.parser\n"
                               "page = sys.argv[1]\n"
                               "class P(html.parser.HTMLParser):\n"
                               "    srcs = []\n"
                               "    def handle_starttag(self, tag, attrs):\n"
                               "        if tag == 'img': self.srcs.append(dict(attrs)['src'])\n"
                               "p = P(); p.feed(open(page, encoding='utf-8').read())\n"
                               "base = pathlib.Path(page).as_uri()\n"
                               "for s in p.srcs:\n"
                               "    u = urllib.parse.urlparse(urllib.parse.urljoin(base, s))\n"
                               "    print(u.fragment == '' and u.query == '' and "
                               "os.path.isfile(urllib.request.url2pathname(u.path)))\n") +
                         " " + Quote(page));
        EXPECT_EQ(found, "True\n") << name;
    }
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(ReportTest, TemplatesAndCopiesOfDocuments)
{
    MakeTemplate(dir / "template.dotx");
    ReportPtr fromTemplate(CreateReportObj(W(dir / "template.dotx")));
    ASSERT_TRUE(fromTemplate);
    fromTemplate->SetBookmarkText(L"labName", L"From the template", 0);
    fromTemplate->SaveAsDocument(W(dir / "t.docx"));
    EXPECT_TRUE(Has(Dump(dir / "t.docx"), "B|labName|From the template"));
    EXPECT_NE(doctest::Run("unzip -p " + Quote(dir / "t.docx") + " '\\[Content_Types\\].xml'")
                  .find("document.main+xml"),
              std::string::npos);

    report->SetBookmarkText(L"labName", L"Original", 0);
    ReportPtr copy(CreateReportDoc(report->GetDocument()));
    ASSERT_TRUE(copy);
    copy->SetBookmarkText(L"labName", L"Copy", 0);
    copy->SaveAsDocument(W(dir / "copy.docx"));
    EXPECT_TRUE(Has(Dump(dir / "copy.docx"), "B|labName|Copy"));
    EXPECT_TRUE(Has(Saved(), "B|labName|Original"));

    EXPECT_EQ(CreateReportObj(W(dir / "missing.dotx")), nullptr);
    EXPECT_EQ(boxes.texts.size(), 1u);
    boxes.texts.clear();
    EXPECT_TRUE(TestInstallWord());
}

// The charts of a saved document as dump_charts.py prints them.
std::vector<std::string> Charts(const std::string& docx)
{
    int status = 0;
    std::string out = Run("/usr/bin/python3 " + Quote(std::string(DOCWRIGHT_TEST_DIR) + "/dump_charts.py") +
                              " " + Quote(docx) + " 2>&1",
                          &status);
    EXPECT_EQ(status, 0) << out;
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(ReportTest, ChartOfATwoRowGridIsOneSeries)
{
    report->MoveToEnd();
    const std::wstring grid[] = {L"", L"H1", L"H3", L"H5", L"U1", L"230.5", L"n/a", L"1e1"};
    ASSERT_TRUE(report->InsertColumnChart(grid, 2, 4, L"Harmonics", L"Order", L"Volt"));
    EXPECT_TRUE(report->ErrorText().empty());
    // Too small grids insert nothing and say why, without a box.
    EXPECT_FALSE(report->InsertPieChart(grid, 1, 4, L"", L"", L""));
    EXPECT_FALSE(report->InsertPieChart(grid, 2, 1, L"", L"", L""));
    EXPECT_FALSE(report->InsertPieChart(nullptr, 2, 4, L"", L"", L""));
    EXPECT_FALSE(report->ErrorText().empty());
    auto paragraphs = Paragraphs(Saved());
    auto lines = Charts(dir / "out.docx");
    EXPECT_TRUE(Has(lines, "chart 1 type barChart col"));
    EXPECT_TRUE(Has(lines, "chart 1 title Harmonics"));
    // One series named by grid[1][0], three points named by row 0, over A1:D2; a text value is a gap.
    EXPECT_TRUE(Has(lines, "chart 1 series U1 'Sheet1'!$B$2:$D$2 230.5,-,10"));
    EXPECT_TRUE(Has(lines, "chart 1 categories 'Sheet1'!$B$1:$D$1 H1,H3,H5"));
    // 560 x 350 points.
    EXPECT_TRUE(Has(lines, "chart 1 extent 7112000 4445000"));
    EXPECT_EQ(With(lines, "chart 2").size(), 0u);
    // The chart follows a paragraph of its own: the template's paragraphs plus one.
    report.reset(CreateReportObj(W(dir / "template.docx")));
    EXPECT_EQ(Paragraphs(Saved()) + 1, paragraphs);
}

TEST_F(ReportTest, DatabaseFillsKeepTenValuesAndSayWhy)
{
    std::ofstream(dir / "make.sql")
        << "CREATE TABLE v (x INTEGER);\n"
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12) "
           "INSERT INTO v SELECT i FROM n;\n"
           "CREATE TABLE none (x INTEGER);\n";
    int status = 0;
    report::doctest::Run("sqlite3 " + Quote(dir / "v.db") + " < " + Quote(dir / "make.sql"), &status);
    ASSERT_EQ(status, 0);
    const std::wstring db = W("DRIVER={SQLite3};Database=" + dir / "v.db" + ";NoCreat=1");
    // Twelve records and a count of 12: the first ten values, and a box for each.
    ASSERT_TRUE(report->FillTablesFromDb(db,
                                         L"<r><ReportTable><Tables name=\"v\" count=\"12\"><f "
                                         L"name=\"labName\" Chinese=\"x\"/></Tables></ReportTable></r>",
                                         L"ORDER BY x"));
    ASSERT_EQ(boxes.texts.size(), 2u);
    boxes.texts.clear();
    // No records, a missing table, a missing column: a box each, the bookmark then empty.
    for (const wchar_t* layout : {L"<r><ReportTable><Table name=\"none\"><f name=\"reportTitle\" "
                                  L"Chinese=\"x\"/></Table></ReportTable></r>",
                                  L"<r><ReportTable><Table name=\"v; DROP TABLE v\"><f name=\"reportTitle\" "
                                  L"Chinese=\"x\"/></Table></ReportTable></r>",
                                  L"<r><ReportTable><Table name=\"v\"><f name=\"reportTitle\" "
                                  L"Chinese=\"y\"/></Table></ReportTable></r>"}) {
        EXPECT_TRUE(report->FillTablesFromDb(db, layout, L""));
        EXPECT_EQ(boxes.texts.size(), 1u);
        boxes.texts.clear();
    }
    EXPECT_EQ(boxes.texts.size(), 0u);
    // A bookmark the document lacks is the slot's failure.
    EXPECT_FALSE(report->FillTablesFromDb(
        db,
        L"<r><ReportTable><Table name=\"v\"><f name=\"nowhere\" Chinese=\"x\"/></Table></ReportTable></r>",
        L""));
    // A connection that fails is shown, and every layout then shows its own error.
    EXPECT_TRUE(
        report->FillTablesFromDbWithLogin(W("DRIVER={SQLite3};Database=" + dir / "missing.db" + ";NoCreat=1"),
                                          L"<r><ReportTable><Table name=\"v\"><f name=\"reportTitle\" "
                                          L"Chinese=\"x\"/></Table></ReportTable></r>",
                                          L"u", L"p", L""));
    EXPECT_EQ(boxes.texts.size(), 2u);
    boxes.texts.clear();
    auto lines = Saved();
    EXPECT_TRUE(Has(lines, "B|reportTitle|"));
    // Ten values typed downwards from labName's paragraph: 1 to 10, never 11.
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    EXPECT_NE(all.find("10"), std::string::npos) << all;
    EXPECT_EQ(all.find("11"), std::string::npos) << all;
}

TEST_F(ReportTest, SlotsThatSucceedLeaveNoError)
{
    // Every slot that succeeds leaves no error behind, those that cannot fail too.
    const std::vector<std::pair<const char*, std::function<void()>>> successes = {
        {"SetFontColor", [&] { report->SetFontColor(kRed); }},
        {"SetFontBold", [&] { report->SetFontBold(true); }},
        {"SetFontName", [&] { report->SetFontName(L"Liberation Sans"); }},
        {"ResetFont", [&] { report->ResetFont(); }},
        {"SetFontSize", [&] { report->SetFontSize(12); }},
        {"MoveToEnd", [&] { report->MoveToEnd(); }},
    };
    for (const auto& [name, slot] : successes) {
        EXPECT_FALSE(report->InsertPieChart(nullptr, 0, 0, L"", L"", L"")); // refused: leaves an error
        slot();
        EXPECT_EQ(compat::office::ToUtf8(report->ErrorText()), "") << name;
    }
}

TEST_F(ReportTest, TableSlotsOutsideTheTable)
{
    ReportTable* t = report->AddTable(2, 2, 1);
    report->SetCellText(t, 3, 1, L"x", false, false);
    report->MergeCellsInRow(t, 1, 1, 5);
    report->SetTableColumnColor(t, 4, kGrey);
    EXPECT_EQ(boxes.texts.size(), 3u);
    boxes.texts.clear();
    EXPECT_FALSE(report->SetTableColumnWidth(t, 9, 40));
    EXPECT_TRUE(report->SetTableColumnWidth(t, 1, 40));
    EXPECT_FALSE(report->SetTableRowHeight(nullptr, 20));
    EXPECT_EQ(report->AddTable(0, 2, 1), nullptr);
    EXPECT_EQ(report->AddTable(1, 64, 1), nullptr);
    EXPECT_TRUE(boxes.texts.empty()) << "the passing slots give their errors back";
    auto lines = Saved();
    EXPECT_EQ(With(lines, "C|2|").size(), 4u);
    std::string xml = doctest::Run("unzip -p " + Quote(dir / "out.docx") + " word/document.xml");
    EXPECT_NE(xml.find("<w:gridCol w:w=\"800\"/>"), std::string::npos);
}

} // namespace

namespace {

TEST(ReportThreads, ParallelExportsKeepTheirOwnPictures)
{
    // Each export embeds its own bytes: two reports placing different pictures at once never swap them.
    TempFolder dir;
    Boxes boxes;
    const std::string pictures[] = {ReadFile(MakePicture(dir, "gif", 31, 17)),
                                    ReadFile(MakePicture(dir, "gif", 45, 9))};
    std::vector<std::thread> threads;
    for (int k = 0; k < 2; ++k)
        threads.emplace_back([&, k] {
            for (int round = 0; round < 5; ++round) {
                ReportPtr r(CreateReportObj(L""));
                const std::string& bytes = pictures[k];
                EXPECT_TRUE(r->InsertImageData(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                               static_cast<std::uint32_t>(bytes.size()), {0, 0, 50, 50}));
                r->SaveAsDocument(W(dir / ("t" + std::to_string(k) + "-" + std::to_string(round) + ".docx")));
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (int k = 0; k < 2; ++k)
        for (int round = 0; round < 5; ++round)
            EXPECT_EQ(
                doctest::Run("unzip -p " +
                             Quote(dir / ("t" + std::to_string(k) + "-" + std::to_string(round) + ".docx")) +
                             " word/media/image1.gif"),
                pictures[k])
                << k << " " << round;
    EXPECT_TRUE(boxes.texts.empty());
}

TEST(ReportShow, ShowWordOpensASavedCopyThroughTheDesktop)
{
    TempFolder dir;
    MakeTemplate(dir / "template.docx");
    std::vector<std::wstring> opened;
    auto previous = compat::winmsg::SetDocumentOpener([&](const std::wstring& path) {
        opened.push_back(path);
        return true;
    });
    ReportPtr r(CreateReportObj(W(dir / "template.docx")));
    r->SetBookmarkText(L"labName", L"Shown", 0);
    EXPECT_TRUE(r->ShowWord());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(Has(Dump(compat::office::ToUtf8(opened[0])), "B|labName|Shown"));
    std::wstring refused;
    compat::winmsg::SetDocumentOpener([&](const std::wstring& path) {
        refused = path;
        return false;
    });
    EXPECT_FALSE(r->ShowWord()); // nobody to open it: said to the caller, and the copy goes
    EXPECT_FALSE(r->ErrorText().empty());
    EXPECT_FALSE(refused.empty());
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::path(compat::office::ToUtf8(refused)).parent_path()));
    compat::winmsg::SetDocumentOpener(std::move(previous));
    std::filesystem::remove_all(std::filesystem::path(compat::office::ToUtf8(opened[0])).parent_path());
}

} // namespace
