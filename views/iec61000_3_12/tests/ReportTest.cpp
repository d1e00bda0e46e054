// A recorded unit's report in the shipped 3-12 template, read back by python-docx: the Rsce for the limits
// at either end of the lines' range, the evaluated test time, the values in their formats, the verdict
// messages and the result in its colour; LibreOffice converts the document.
#include "views/iec61000_3_12/UnitReport.h"
#include "views/iec61000_3_12/core/TestFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;
using namespace iec312;

namespace {

// Creates a folder of its own for each run, so that runs side by side do not write over each
// other's reports.
std::string TempFolder()
{
    // mkdtemp overwrites the six X in place, so the pattern has to be a writable string and is
    // passed through data().
    std::string pattern = (fs::temp_directory_path() / "iec312-report-XXXXXX").string();
    return std::string(::mkdtemp(pattern.data()));
}

// Runs a shell command and returns its standard output split at newlines. The exit status is not
// passed on: a script that fails shows up as missing lines, for which After gives empty strings.
std::vector<std::string> Lines(const std::string& command)
{
    std::vector<std::string> lines;
    // pclose as the deleter closes the pipe and waits for the child on every way out of the
    // function.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return lines;
    // The output is gathered whole before it is split, so a line that straddles two reads stays in
    // one piece.
    std::string all;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        all.append(buffer, n);
    std::istringstream in(all);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// One unit in the documented frame layout: In/I1 by order, U1, I1, THD and PWHD.
std::shared_ptr<const overtonia::HarmonicFrame> Frame(const std::map<int, double>& ratio, double thd,
                                                      double pwhd)
{
    // With a = b = 41 the buffer has 200 + 32 * 123 = 4136 bytes. The power block then starts at 2
    // * (8 + 1312) = 2640 and the summary at 2640 + 8 + 1312 = 3960. The vector starts zeroed, so
    // whatever is not put below reads as 0.
    const size_t a = 41, b = 41;
    std::vector<uint8_t> bytes(200 + 32 * (2 * a + b));
    auto put = [&](size_t at, double v) { std::memcpy(bytes.data() + at, &v, 8); };
    const size_t power = 2 * (8 + a * 32), summary = power + 8 + b * 32;
    for (size_t m = 1; m < a; ++m) {
        // Order 1 is 100 % whatever the map holds, and an order that is not in the map is 0.
        const double r = m == 1 ? 100.0 : (ratio.count(int(m)) ? ratio.at(int(m)) : 0.0);
        put(8 + m * 32, m == 1 ? 230.0 : 0.0);
        // The percentage becomes amperes of the 20 A fundamental: 26 % gives 5.2 A.
        put(8 + m * 32 + 8, 20.0 * r / 100);
        put(8 + m * 32 + 24, r);
    }
    // Record 1 of the power block, 32 bytes after record 0; 4600 is 230 V times 20 A.
    put(power + 8 + 32, 4600);
    put(power + 8 + 32 + 16, 4600);
    put(summary + 5 * 8, thd);
    put(summary + 6 * 8, pwhd);
    return overtonia::HarmonicFrame::FromBytes(std::move(bytes), 1, 41, 41);
}

// The value cell after its label cell, and its colour.
std::pair<std::string, std::string> After(const std::vector<std::string>& lines, const std::string& label)
{
    // Stopping one short of the end keeps lines[i + 1] in range; a label on the last line counts
    // as not found.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        // The label has to fill its line and have an empty colour after the tab; the first match
        // wins.
        if (lines[i] == label + "\t") {
            const std::string& v = lines[i + 1];
            const size_t tab = v.find('\t');
            return {v.substr(0, tab), tab == std::string::npos ? "" : v.substr(tab + 1)};
        }
    }
    return {};
}

// One run's input and the texts expected in its report. The name also goes into the document's
// file name and from there into shell commands, so it must be unique and plain.
struct Case {
    const char* name;
    std::map<int, double> ratio;
    double thd;
    const char* minRsce;
    const char* neededRsce; // the minimum required Rsce ("最小短路比")
    const char* result;
    const char* colour;
};

} // namespace

TEST(Iec312Report, UnitReportCarriesTheValuesInTheirFormsAndTheResultInItsColour)
{
    ASSERT_TRUE(fs::exists(ReportTemplatePath())) << ReportTemplatePath();
    const std::string folder = TempFolder();
    // Table 0: order 5 at 26 % sets Rsce (26 - 10) / 0.04 = 400, drawn at 350; order 5 at 10.8 % and a low
    // THD give (10.8 - 10) / 0.04 = 20, drawn at 33; order 5 at 14.82 % gives 120.5, where its limit is 14.82
    // % (passed).
    const Case cases[] = {
        // The minimum required Rsce is the largest need: 400, 20 (below 33, where the lines begin) and 120.5.
        {"high", {{5, 26.0}}, 24.0, "≥350.00", "400.0000", "失败", "FF0000"},
        {"low", {{5, 10.8}}, 11.0, "≤33.00", "≤33.00", "成功", "008000"},
        {"mid", {{5, 14.82}}, 11.0, "120.5000", "120.5000", "成功", "008000"},
    };
    for (const Case& c : cases) {
        TestSettings settings;
        settings.instrument.unitFlags[1] = 1; // unit 2
        settings.instrument.units[1].currentRange = 20;
        // 3600000 + 2 * 60000 + 3 * 1000 + 456 ms, which the report has to show as 01:02:03:456.
        settings.standard.testTimeMs = 3723456;
        settings.standard.referenceSource = 1;
        settings.standard.setReference = 20;
        // A new evaluator for each case, so that no verdict carries over from the case before.
        CHarmonicAnalysis e;
        ASSERT_TRUE(e.Evaluate({Frame(c.ratio, c.thd, 2.0)}, 0, &settings));
        e.CheckSupply(settings);
        CUnitReport report(0, folder, c.name, ReportTemplatePath());
        ReportCoverInfo cover;
        cover.labName = L"实验室";
        report.Generate(settings, cover, e);
        ASSERT_TRUE(report.Ready());
        ASSERT_TRUE(fs::exists(report.DocumentPath()));
        ASSERT_TRUE(fs::exists(report.CopyPath()));
        // READ_SUMMARY is pasted in as a string literal at compile time. The checks below rely on
        // the script printing a text, a tab and a colour on each line.
        const auto lines = Lines("/usr/bin/python3 " READ_SUMMARY " '" + report.DocumentPath() + "'");
        EXPECT_EQ(After(lines, "短路比限值").first, c.minRsce) << c.name;
        EXPECT_EQ(After(lines, "最小短路比").first, c.neededRsce) << c.name;
        EXPECT_EQ(After(lines, "测试时长").first, "01:02:03:456");
        EXPECT_EQ(After(lines, "测试单元").first, "单元2");
        EXPECT_EQ(After(lines, "电流量程").first, "20.0000A");
        EXPECT_EQ(After(lines, "设定基波电流").first, "20.0000 A");
        EXPECT_EQ(After(lines, "限值类型").first, "非平衡三相设备");
        EXPECT_EQ(After(lines, "TDD").first, "------");
        EXPECT_EQ(After(lines, "单位名称").first, "实验室");
        EXPECT_EQ(After(lines, "I5最大值").first, c.ratio.at(5) < 5
                                                      ? ""
                                                      : (std::string(c.name) == "high"  ? "26.0000%(≥5%)"
                                                         : std::string(c.name) == "low" ? "10.8000%(≥5%)"
                                                                                        : "14.8200%(≥5%)"));
        // Without this flag a report lacking the result line would pass, as the comparison in the
        // loop would never run.
        bool found = false;
        for (const std::string& line : lines) {
            if (line.rfind("测试结论：", 0) == 0) {
                EXPECT_EQ(line, std::string("测试结论：") + c.result + "\t" + c.colour) << c.name;
                found = true;
            }
        }
        EXPECT_TRUE(found);
        const bool failed = std::string(c.result) == "失败";
        // Counts the lines that begin with either message. The tab after the digit keeps a longer
        // number from matching; only whether there are any is compared with the verdict.
        int notes = 0;
        for (const std::string& line : lines)
            notes +=
                line.rfind("谐波电流平均值超出限值1\t", 0) == 0 || line.rfind("谐波电流超出限值2\t", 0) == 0;
        EXPECT_EQ(notes > 0, failed) << c.name;
        if (std::string(c.name) == "high") {
            const std::string pdf = folder + "/pdf";
            // The profile inside the test folder keeps this run apart from the user's own
            // LibreOffice profile. A conversion that hangs is ended by timeout, whose non-zero
            // status then fails the check.
            const std::string command = "cd '" + folder + "' && timeout 120 soffice --headless " +
                                        "-env:UserInstallation=file://" + folder +
                                        "/profile --convert-to pdf " + "--outdir '" + pdf + "' '" +
                                        report.DocumentPath() + "' >/dev/null 2>&1";
            EXPECT_EQ(std::system(command.c_str()), 0);
            EXPECT_TRUE(fs::exists(pdf + "/high0.pdf"));
        }
    }
    // Reached even when an EXPECT has failed; a failed ASSERT returns earlier and leaves the
    // folder with its documents.
    fs::remove_all(folder);
}
