// The power-meter report's trend report document on the shipped template, read back by python-docx
// (read_report_pages.py): the cover's title, a page per chosen item with its heading, its table rows and
// only its own picture; a cancel, a missing template and a save that cannot be made each give false and
// no document.
#include "views/PMTabulon/TrendReport.h"
#include "views/PMTabulon/core/PmCsvParser.h"

#include "base/TextConvert.h"
#include "compat/winmsg/WinMsg.h"
#include "tests/support/OffscreenQt.h"
#include "views/PMTabulon/core/tests/RunText.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;
namespace winmsg = compat::winmsg;
using namespace pmtabulon;
using pm_tests::RunText;

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("PMTabulonReportTests"));

std::wstring Wide(const std::string& s)
{
    return Utility::stringToWstring(s, Utility::lenientConversion);
}

struct Rig {
    Rig()
    {
        char pattern[] = "/tmp/pm-report-XXXXXX";
        folder = ::mkdtemp(pattern);
        previous = winmsg::SetAsker([this](const winmsg::Question& q) {
            boxes.push_back(Utility::wstringToString(q.text, Utility::lenientConversion));
            return winmsg::IDOK;
        });
        span.first = QwFrameTime{2025, 3, 0, 1, 10, 0, 0, 0};
        span.last = QwFrameTime{2025, 3, 0, 1, 10, 0, 9, 500};
        span.frames = 20;
        cover.labName = L"实验室";
    }
    ~Rig()
    {
        winmsg::SetAsker(previous);
        fs::remove_all(folder);
    }
    std::wstring Picture(const std::string& name, Qt::GlobalColor colour) const
    {
        QImage image(600, 400, QImage::Format_RGB32);
        image.fill(colour);
        const std::string path = (folder / (name + ".jpg")).string();
        EXPECT_TRUE(image.save(QString::fromStdString(path), "JPG"));
        return Wide(path);
    }
    std::vector<std::string> Read(const fs::path& document) const
    {
        std::vector<std::string> out;
        std::istringstream lines(
            RunText("/usr/bin/python3 " PM_REPORT_READER " '" + document.string() + "' 2>&1"));
        for (std::string line; std::getline(lines, line);)
            out.push_back(line);
        return out;
    }
    fs::path folder;
    std::vector<std::string> boxes;
    winmsg::Asker previous;
    ReportCoverInfo cover;
    tabulon::ExportTimeSpan span;
};

std::vector<std::string> Pages(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.rfind("PAGE|", 0) == 0)
            out.push_back(l);
    return out;
}

} // namespace

// The default choice (U of element 1, Harm_U and Harm_I of element 1) with U also for ΣA and Harm_I
// without a picture: three pages, U's table with rows 单元1 and ΣA, the harmonic tables with six orders
// each also where orders repeat, and the second picture under Harm_I's neighbour never: Harm_U keeps its
// own, Harm_I has none.
TEST(PMTabulonReport, EveryChosenItemGetsItsPageTableAndOnlyItsOwnPicture)
{
    Rig rig;
    TrendReportData data;
    data.Reset();
    data.normal[0].elementChosen[3] = true;
    data.normal[0].extremes[0].maxText = L"231.500";
    data.normal[0].extremes[0].max = 231.5;
    data.normal[0].extremes[0].maxTime = QwFrameTime{2025, 3, 0, 1, 10, 0, 4, 500};
    data.normal[0].extremes[0].minText = L"229.000";
    data.normal[0].extremes[0].min = 229.0;
    data.normal[0].extremes[0].minTime = QwFrameTime{2025, 3, 0, 1, 10, 0, 1, 0};
    data.harmonic[1].orders = {1, 1, 3, 5, 7, 9};
    const TrendReportPictures pictures{{0, rig.Picture("u", Qt::red)}, {22, rig.Picture("harm-u", Qt::blue)}};
    const fs::path output = rig.folder / "report.docx";
    int steps = 0;
    ASSERT_TRUE(ExportWordReport(rig.cover, rig.span, output.wstring(), TrendReportTemplatePath(), data,
                                 pictures, nullptr, [&] { ++steps; }));
    EXPECT_EQ(steps, 4);
    EXPECT_TRUE(rig.boxes.empty()) << rig.boxes.front();
    const std::vector<std::string> lines = rig.Read(output);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "B|reportTitle|功率计趋势图报告"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "B|labName|实验室"), lines.end());
    EXPECT_EQ(
        Pages(lines),
        (std::vector<std::string>{
            "PAGE|电压|3|U,单元1,ΣA|单元1,231.500,2025-3-1 10:00:04:500,229.000,2025-3-1 10:00:01:000|1",
            "PAGE|谐波电压有效值|7|Harm_U1(),0次,1次,2次,3次,4次,5次|0次,------,------,------,------|1",
            "PAGE|谐波电流有效值|7|Harm_I1(),1次,1次,3次,5次,7次,9次|1次,------,------,------,------|0",
        }));
}

TEST(PMTabulonReport, NothingChosenGivesTheCoverAlone)
{
    Rig rig;
    TrendReportData data;
    data.normal[0].chosen = false;
    data.harmonic[0].chosen = data.harmonic[1].chosen = false;
    const fs::path output = rig.folder / "cover.docx";
    ASSERT_TRUE(ExportWordReport(rig.cover, rig.span, output.wstring(), TrendReportTemplatePath(), data, {}));
    const std::vector<std::string> lines = rig.Read(output);
    EXPECT_TRUE(Pages(lines).empty());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "B|reportTitle|功率计趋势图报告"), lines.end());
}

// Each way the document cannot be had says false and leaves nothing at the path; only the missing
// template has a box of its own.
TEST(PMTabulonReport, ACancelAMissingTemplateAndAFailedSaveGiveFalseAndNoDocument)
{
    struct Case {
        const char* name;
        bool cancel;
        bool missingTemplate;
        bool badFolder;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"cancelled", true, false, false, {}},
        {"missing template", false, true, false, {"报表模板丢失！"}},
        {"folder that does not exist", false, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        TrendReportData data;
        const fs::path output =
            c.badFolder ? rig.folder / "gone" / "report.docx" : rig.folder / "report.docx";
        std::atomic<bool> cancel{c.cancel};
        const std::wstring templ =
            c.missingTemplate ? (rig.folder / "none.dotx").wstring() : TrendReportTemplatePath();
        EXPECT_FALSE(ExportWordReport(rig.cover, rig.span, output.wstring(), templ, data, {}, &cancel));
        EXPECT_FALSE(fs::exists(output));
        if (!c.badFolder) {
            EXPECT_EQ(rig.boxes, c.boxes);
        }
    }
}

// Over a recording of the fixture script (frame 2 holds "------" for I of element 1): every chosen slot's
// largest and smallest value are those python reads from the files, the state text is left out (it is no
// 0), a slot the model lacks keeps "------", and the harmonic orders come from their own rows.
TEST(PMTabulonReport, TheExtremesAreThoseOfTheFilesWithoutTheStateValues)
{
    Rig rig;
    const fs::path recording = rig.folder / "rec";
    ASSERT_EQ(std::system(("/usr/bin/python3 " PM_RECORDING_SCRIPT " --out '" + recording.string() +
                           "' --segments 2 --frames 5 --model QW46")
                              .c_str()),
              0);
    const std::vector<std::string> files = {(recording / "PM_CSV_Data_1.csv").string(),
                                            (recording / "PM_CSV_Data_2.csv").string()};
    CPMCsvFileParaser source;
    std::string message;
    ASSERT_TRUE(source.Load(files, message)) << message;
    // What python reads: the largest and smallest number of a column, the state texts left out.
    auto extremes = [&](const std::string& column) {
        std::istringstream lines(RunText("/usr/bin/python3 " TREND_COLUMN_READER " '" + column + "' '" +
                                         files[0] + "' '" + files[1] + "'"));
        std::vector<double> values;
        int gaps = 0;
        for (std::string line; std::getline(lines, line);)
            line == "gap" ? ++gaps : (values.push_back(std::stod(line)), 0);
        EXPECT_FALSE(values.empty()) << column;
        return std::tuple{*std::max_element(values.begin(), values.end()),
                          *std::min_element(values.begin(), values.end()), gaps};
    };
    TrendReportData data;
    data.Reset();
    data.normal[1].chosen = true;
    data.normal[1].elementChosen = {true, true, false, true};
    data.harmonic[0].element = 1;
    data.harmonic[0].orders = {1, 2, 3, 1, 2, 3};
    tabulon::ExportTimeSpan span;
    ASSERT_TRUE(ReadTrendReportSpan(source, span));
    EXPECT_EQ(span.frames, 10);
    int drawn = 0, gaps = 0;
    auto point = [&](int, double value, uint32_t) { std::isnan(value) ? ++gaps : ++drawn; };
    ASSERT_TRUE(CollectTrendReportEntry(source, data, 0, 1, nullptr, point));
    EXPECT_EQ(data.normal[1].elementCount, 3);
    struct Slot {
        int slot;
        const char* column;
    };
    for (const Slot& s : {Slot{0, "I<E-1>"}, Slot{1, "I<E-2>"}, Slot{3, "I<E-Σ>"}}) {
        SCOPED_TRACE(s.column);
        const auto [max, min, columnGaps] = extremes(s.column);
        const tabulon::ExportExtreme& x = data.normal[1].extremes[static_cast<size_t>(s.slot)];
        EXPECT_NEAR(x.max, max, 1e-4);
        EXPECT_NEAR(x.min, min, 1e-4);
        EXPECT_EQ(x.minText.back(), L'A');
        EXPECT_NEAR(std::stod(Utility::wstringToString(x.minText, Utility::lenientConversion)), min, 1e-4);
        if (s.slot == 0) {
            EXPECT_EQ(columnGaps, 1);
        }
    }
    EXPECT_EQ(gaps, std::get<2>(extremes("I<E-1>")) + std::get<2>(extremes("I<E-2>")) +
                        std::get<2>(extremes("I<E-Σ>")));
    EXPECT_EQ(drawn + gaps, 30);
    EXPECT_EQ(data.normal[1].extremes[2].maxText, L"------");

    ASSERT_TRUE(CollectTrendReportEntry(source, data, 1, 0, nullptr));
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const std::string column = "Uk<E-2><K-" + std::to_string(k + 1) + ">";
        const auto [max, min, columnGaps] = extremes(column);
        EXPECT_NEAR(data.harmonic[0].extremes[static_cast<size_t>(k)].max, max, 1e-4);
        EXPECT_NEAR(data.harmonic[0].extremes[static_cast<size_t>(k + 3)].min, min, 1e-4);
    }
    std::atomic<bool> cancel{true};
    EXPECT_FALSE(CollectTrendReportEntry(source, data, 0, 0, &cancel));
}

// A QW45 recording has two elements and ΣA: the panes' 单元2 (the only second element they offer, in the
// item pane and in the harmonic pane's element choice) is the recording's second element, ΣA its group
// row, and 单元3, which the model lacks, reads nothing.
TEST(PMTabulonReport, TheSecondElementOfAQw45RecordingIsItsOwn)
{
    Rig rig;
    const fs::path recording = rig.folder / "rec45";
    ASSERT_EQ(std::system(("/usr/bin/python3 " PM_RECORDING_SCRIPT " --out '" + recording.string() +
                           "' --frames 6 --model QW45")
                              .c_str()),
              0);
    const std::string file = (recording / "PM_CSV_Data_1.csv").string();
    CPMCsvFileParaser source;
    std::string message;
    ASSERT_TRUE(source.Load({file}, message)) << message;
    auto maxOf = [&](const std::string& column) {
        std::istringstream lines(
            RunText("/usr/bin/python3 " TREND_COLUMN_READER " '" + column + "' '" + file + "'"));
        double max = -1e300;
        for (std::string line; std::getline(lines, line);)
            if (line != "gap")
                max = std::max(max, std::stod(line));
        return max;
    };
    TrendReportData data;
    data.Reset();
    data.normal[0].elementChosen = {true, true, true, true};
    ASSERT_TRUE(CollectTrendReportEntry(source, data, 0, 0, nullptr));
    const std::pair<int, const char*> columns[] = {{0, "U<E-1>"}, {1, "U<E-2>"}, {3, "U<E-Σ>"}};
    for (const auto& [slot, column] : columns)
        EXPECT_NEAR(data.normal[0].extremes[static_cast<size_t>(slot)].max, maxOf(column), 1e-4) << column;
    EXPECT_EQ(data.normal[0].extremes[2].maxText, L"------");

    data.harmonic[0].element = 1;
    data.harmonic[0].orders = {1, 2, 3, 1, 2, 3};
    ASSERT_TRUE(CollectTrendReportEntry(source, data, 1, 0, nullptr));
    for (int k = 1; k <= 3; ++k)
        EXPECT_NEAR(data.harmonic[0].extremes[static_cast<size_t>(k - 1)].max,
                    maxOf("Uk<E-2><K-" + std::to_string(k) + ">"), 1e-4)
            << k;
}
