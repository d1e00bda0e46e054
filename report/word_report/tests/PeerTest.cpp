// OfficeDemo's report over a python-docx template, in every form, opened by real readers: python-docx,
// LibreOffice Writer (to PDF and to text), pdfinfo and pdftotext, xmllint.
#include "report/word_report/tests/DocTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace report::doctest;
namespace doctest = report::doctest;

namespace {

// The folder of the running test binary, whatever the working directory is; the tests expect
// OfficeDemo to lie beside it.
std::string ProgramFolder()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

// LibreOffice with a profile of its own, so that conversions running in parallel never share one.
std::string Convert(const TempFolder& dir, const std::string& input, const std::string& filter,
                    const std::string& outName)
{
    // Removed when the function returns, so the result has to be copied out first. Converting here
    // also keeps report.txt, whose conversion to text has the same name, from being written over
    // its own input.
    TempFolder work;
    int status = 0;
    std::string out = doctest::Run("HOME=" + Quote(work.Path()) + " soffice -env:UserInstallation=file://" +
                                       work.Path() + "/profile --headless --convert-to " + Quote(filter) +
                                       " --outdir " + Quote(work.Path()) + " " + Quote(input) + " 2>&1",
                                   &status);
    EXPECT_EQ(status, 0) << out;
    std::string stem = std::filesystem::path(input).stem().string();
    // The part before the first colon is the extension soffice gives its output: "txt:Text
    // (encoded):UTF8" gives "txt". Without a colon, as in "pdf", find returns npos and the whole
    // filter is taken.
    std::string ext = filter.substr(0, filter.find(':'));
    std::string produced = work / (stem + "." + ext);
    std::string target = dir / outName;
    std::error_code ec;
    std::filesystem::copy_file(produced, target, std::filesystem::copy_options::overwrite_existing, ec);
    // copy_file reports through ec instead of throwing, so a conversion that exits with 0 but
    // leaves no file fails here with soffice's own output as the message.
    EXPECT_FALSE(ec) << out;
    return target;
}

// Each of these must survive in every form of the report, so a new entry has to be text that the
// docx, RTF, HTML and plain text forms all keep.
const char* const kTexts[] = {"功率分析报告 Power analysis report",
                              "Report of the QW750 run",
                              "Measured on 2026-12-19; values in SI units.",
                              "Element 1",
                              "230.01",
                              "1148.9",
                              "3447.1",
                              "Merged down",
                              "Split A",
                              "Split B",
                              "Second page."};

// Runs the demo once for each output extension, then checks the docx in depth and the other forms
// through their text. The later steps read the files written by the first loop, so a failed run
// there ends the test at once.
TEST(DocwrightPeer, TheDemoReportInEveryForm)
{
    TempFolder dir;
    MakeTemplate(dir / "template.docx");
    for (const char* ext : {"docx", "rtf", "html", "txt"}) {
        int status = 0;
        std::string out =
            doctest::Run(Quote(ProgramFolder() + "/OfficeDemo") + " doc " + Quote(dir / "template.docx") +
                             " " + Quote(dir / (std::string("report.") + ext)) + " 2>&1",
                         &status);
        ASSERT_EQ(status, 0) << ext << ": " << out;
    }

    // python-docx reads the texts, the merged and shaded cells, the bookmark and one inline picture.
    auto lines = Dump(dir / "report.docx");
    EXPECT_TRUE(Has(lines, "B|reportTitle|功率分析报告 Power analysis report"));
    // The fields after C are table, row, cell, columns spanned, vertical merge, shading, diagonal
    // border, alignment and text. The template already holds table 1, so the demo's own tables are
    // 2 and 3.
    EXPECT_TRUE(Has(lines, "C|2|1|1|1||BFBFBF||center|Item"));
    EXPECT_TRUE(Has(lines, "C|2|4|2|2|||single|center|"));
    EXPECT_TRUE(Has(lines, "C|3|1|1|1|restart|||center|Merged down"));
    EXPECT_TRUE(Has(lines, "C|3|2|2|2||99CCFF|||"));
    EXPECT_EQ(With(lines, "I|").size(), 1u);

    // Every XML part is well-formed.
    std::string names = doctest::Run("unzip -Z1 " + Quote(dir / "report.docx"));
    std::istringstream in(names);
    std::string name;
    int parts = 0;
    while (std::getline(in, name)) {
        // Pictures and other binary entries are skipped; the .rels relationship parts are XML as
        // well and are checked.
        if (name.size() < 4 ||
            (name.substr(name.size() - 4) != ".xml" && name.substr(name.size() - 5) != ".rels"))
            continue;
        std::string quoted = name;
        // unzip reads square brackets in a name as a wildcard set, so each gets a backslash:
        // [Content_Types].xml becomes \[Content_Types\].xml. Stepping by 2 passes both the new
        // backslash and the bracket; a step of 1 would find the same bracket again without end.
        for (std::size_t at = 0; (at = quoted.find_first_of("[]", at)) != std::string::npos; at += 2)
            quoted.insert(at, "\\");
        int status = 0;
        // The shell reports the status of the last command in a pipe, so status is xmllint's. If
        // unzip finds nothing, xmllint gets empty input and fails too.
        std::string out = doctest::Run("unzip -p " + Quote(dir / "report.docx") + " " + Quote(quoted) +
                                           " | xmllint --noout - 2>&1",
                                       &status);
        EXPECT_EQ(status, 0) << name << ": " << out;
        ++parts;
    }
    // Guards the loop above, which would pass without checking anything if the listing came back
    // empty.
    EXPECT_GE(parts, 8);

    // LibreOffice lays it out on two pages, the number only on the second.
    std::string pdf = Convert(dir, dir / "report.docx", "pdf", "report.pdf");
    std::string info = doctest::Run("pdfinfo " + Quote(pdf));
    std::size_t at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info;
    // "Pages:" is 6 characters long; stoi skips the blanks between it and the number.
    EXPECT_EQ(std::stoi(info.substr(at + 6)), 2) << info;
    std::string page1 = doctest::Run("pdftotext -f 1 -l 1 -layout " + Quote(pdf) + " -");
    std::string page2 = doctest::Run("pdftotext -f 2 -l 2 -layout " + Quote(pdf) + " -");
    EXPECT_NE(page1.find("Report of the QW750 run"), std::string::npos);
    EXPECT_NE(page1.find("QW750 report"), std::string::npos) << "the header is on the first page too";
    EXPECT_NE(page2.find("Second page."), std::string::npos);
    // The last printed line of a page, where the page number is expected. pdftotext ends a page
    // with a form feed, so that is trimmed along with newlines and spaces.
    auto lastLine = [](std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\f'))
            text.pop_back();
        // With no newline in the text find_last_of returns npos, and npos + 1 wraps to 0, which
        // takes the whole text.
        std::string line = text.substr(text.find_last_of('\n') + 1);
        return line.substr(line.find_first_not_of(' '));
    };
    EXPECT_EQ(lastLine(page2), "2");
    EXPECT_NE(lastLine(page1), "1");

    // The same texts from the RTF, HTML and text forms, as LibreOffice reads them.
    for (const char* ext : {"docx", "rtf", "html", "txt"}) {
        // The UTF8 option matters for the Chinese title, which is compared byte for byte with the
        // literal in kTexts. All four inputs convert to a file called report.txt, hence a separate
        // back- name for each.
        std::string text = ReadFile(Convert(dir, dir / (std::string("report.") + ext),
                                            "txt:Text (encoded):UTF8", std::string("back-") + ext + ".txt"));
        for (const char* expected : kTexts)
            EXPECT_NE(text.find(expected), std::string::npos) << ext << " lacks " << expected << "\n" << text;
    }
    // The HTML form keeps its picture in a folder beside the page, while the RTF form embeds it in
    // the file as a \pngblip.
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "report_files/image1.png"));
    EXPECT_NE(ReadFile(dir / "report.rtf").find("\\pngblip"), std::string::npos);
}

TEST(DocwrightPeer, TheFifteenChartKinds)
{
    TempFolder dir;
    int status = 0;
    std::string log = doctest::Run(
        Quote(ProgramFolder() + "/OfficeDemo") + " charts " + Quote(dir / "charts.docx") + " 2>&1", &status);
    ASSERT_EQ(status, 0) << log;
    int dumped = 0;
    std::string out =
        doctest::Run("/usr/bin/python3 " + Quote(std::string(DOCWRIGHT_TEST_DIR) + "/dump_charts.py") + " " +
                         Quote(dir / "charts.docx") + " 2>&1",
                     &dumped);
    ASSERT_EQ(dumped, 0) << out;
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // In the order of the slots 47 to 61.
    const char* types[] = {
        "barChart col", "lineChart",           "pieChart",           "radarChart",     "barChart bar",
        "scatterChart", "bar3DChart col cone", "bar3DChart col box", "line3DChart",    "pie3DChart",
        "area3DChart",  "areaChart",           "doughnutChart",      "surface3DChart", "surfaceChart"};
    // The dump counts charts from 1 and the array from 0, so chart 7 is compared with types[6],
    // the cone columns.
    for (int n = 1; n <= 15; ++n)
        EXPECT_TRUE(Has(lines, "chart " + std::to_string(n) + " type " + types[n - 1])) << n << "\n" << out;
    // Has needs a whole line, while With takes a prefix, so this rules out any line about a
    // sixteenth chart.
    EXPECT_TRUE(With(lines, "chart 16").empty());
    // A scatter chart has two value axes and no category axis; the 3-D line chart adds a series
    // axis, and a pie has none.
    EXPECT_TRUE(Has(lines, "chart 6 axes valAx valAx"));
    EXPECT_TRUE(Has(lines, "chart 9 axes catAx valAx serAx"));
    EXPECT_TRUE(Has(lines, "chart 3 axes none"));
    // Grids of 10, 26 and 27 columns end in the columns J, Z and AA.
    EXPECT_TRUE(Has(lines, "chart 13 categories 'Sheet1'!$B$1:$J$1 H1,H2,H3,H4,H5,H6,H7,H8,H9"));
    // Row 1 holds the categories and column A the series names, so U2 lies in row 3 and its values
    // start at B. The blank closing the prefix makes sure that the range ends there.
    EXPECT_FALSE(With(lines, "chart 14 series U2 'Sheet1'!$B$3:$Z$3 ").empty());
    EXPECT_FALSE(With(lines, "chart 15 series U1 'Sheet1'!$B$2:$AA$2 110,60,43,35,").empty());

    // Every chart part and the document are well-formed XML.
    for (int n = 1; n <= 15; ++n) {
        int lint = 0;
        std::string msg = doctest::Run("unzip -p " + Quote(dir / "charts.docx") + " word/charts/chart" +
                                           std::to_string(n) + ".xml | xmllint --noout - 2>&1",
                                       &lint);
        EXPECT_EQ(lint, 0) << n << ": " << msg;
    }
    // LibreOffice lays the document out, each chart titled.
    std::string pdf = Convert(dir, dir / "charts.docx", "pdf", "charts.pdf");
    std::string text = doctest::Run("pdftotext -layout " + Quote(pdf) + " -");
    for (const char* title : {"Clustered columns", "3-D pie", "Surface, top view"})
        EXPECT_NE(text.find(title), std::string::npos) << title;
}

TEST(DocwrightPeer, BookmarksFilledFromASqliteDatabase)
{
    TempFolder dir;
    // The stream is a temporary, closed at the end of this statement, so the script is complete on
    // disk before sqlite3 reads it.
    std::ofstream(dir / "make.sql") << "CREATE TABLE lab (place TEXT, title TEXT, note TEXT);\n"
                                       "INSERT INTO lab VALUES ('实验室 A', 'Run 1', NULL);\n"
                                       "INSERT INTO lab VALUES ('Lab B', 'Run 2', 'x');\n"
                                       "INSERT INTO lab VALUES ('Lab C', 'Run 3', 'y');\n"
                                       "CREATE TABLE vals (v REAL);\n"
                                       "INSERT INTO vals VALUES (1.5), (2.5), (3.5), (4.5), (5.5);\n";
    // The second group element is no "ReportTable": its layout is never filled.
    std::ofstream(dir / "markup.xml")
        << "<Layout><ReportTable>"
           "<Table name=\"lab\"><f name=\"labName\" Chinese=\"place\"/><f name=\"reportTitle\" "
           "Chinese=\"note\"/></Table>"
           "<Tables name=\"vals\" count=\"4\"><f name=\"colStart\" Chinese=\"v\"/></Tables>"
           "</ReportTable><Group><Table name=\"lab\"><f name=\"LogPic\" "
           "Chinese=\"title\"/></Table></Group></Layout>";
    int status = 0;
    doctest::Run("sqlite3 " + Quote(dir / "v.db") + " < " + Quote(dir / "make.sql"), &status);
    ASSERT_EQ(status, 0);
    MakeTemplate(dir / "template.docx");
    std::string log = doctest::Run(Quote(ProgramFolder() + "/OfficeDemo") + " db-to-doc " +
                                       Quote(dir / "v.db") + " " + Quote(dir / "template.docx") + " " +
                                       Quote(dir / "markup.xml") + " " + Quote(dir / "filled.docx") + " 2>&1",
                                   &status);
    ASSERT_EQ(status, 0) << log;
    // An exit status of 0 is not enough here: the log must not mention a box either.
    EXPECT_EQ(log.find("box:"), std::string::npos) << log;
    auto lines = Dump(dir / "filled.docx");
    // "Table": the first record; its NULL note an empty text.
    EXPECT_TRUE(Has(lines, "B|labName|实验室 A"));
    EXPECT_TRUE(Has(lines, "B|reportTitle|"));
    // Still the template's own text. Had the layout in the Group element been filled, this would
    // read "Run 1".
    EXPECT_TRUE(Has(lines, "B|LogPic|[logo]"));
    // "Tables" with count 4: four values typed down the column from the bookmark's cell, not the fifth.
    EXPECT_TRUE(Has(lines, "B|colStart|1.5"));
    // The first value replaces the bookmark's text in row 1; the other three go into the second
    // cell of rows 2 to 4. The empty field before the value is the text colour.
    EXPECT_TRUE(Has(lines, "CR|1|2|2||2.5"));
    EXPECT_TRUE(Has(lines, "CR|1|3|2||3.5"));
    EXPECT_TRUE(Has(lines, "CR|1|4|2||4.5"));
    // The fifth record must not turn up anywhere in the document, not just be missing from the
    // next cell.
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("5.5"), std::string::npos) << line;
}

} // namespace
