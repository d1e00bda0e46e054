// The ride-through report document offscreen: the bookmarks a result and a cover fill, read back by
// python-docx (read_report.py); the step of "ULowResponseTime"; a result without a dip; a missing template;
// the names of two reports in one second; the working folder beside the user's recordings; the export's
// names, its replace question and its failure.

#include "compat/winmsg/headless/HeadlessWindow.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "tests/support/OffscreenQt.h"
#include "views/lvrt/testviews/ReportView.h"
#include "tests/support/TempFolder.h"

#include "base/ProgramFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

namespace wm = compat::winmsg;
namespace fs = std::filesystem;

// The data folders of this program lie in a folder of its own, set before anything reads them.
struct DataRoot : testing::Environment {
    support::TempFolder dir{"lvrt"};
    void SetUp() override
    {
        ::setenv("ORVIX_DATA_DIR", dir.File("").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    }
};
const auto* const kRoot = testing::AddGlobalTestEnvironment(new DataRoot);
const auto* const kQt =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<wm::QtMessageLayer>("LvrtReportTests"));

struct Read {
    QJsonObject bookmarks;
    int pictures = -1;
    std::string Mark(const char* name) const { return bookmarks.value(name).toString().toStdString(); }
    bool Has(const char* name) const { return bookmarks.contains(name); }
};

Read ReadReport(const std::string& path)
{
    std::string out;
    if (FILE* p = popen(("/usr/bin/python3 " LVRT_READ_REPORT " '" + path + "'").c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        pclose(p);
    }
    const QJsonObject top = QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
    return Read{top.value("bookmarks").toObject(),
                top.contains("pictures") ? top.value("pictures").toInt() : -1};
}

// The progress the document posts, as its window receives it.
struct Progress {
    std::vector<int> percents;
    wm::QtWindow window{[this](wm::UINT message, wm::WPARAM wParam, wm::LPARAM) -> wm::LRESULT {
        if (message == 1145)
            percents.push_back(static_cast<int>(wParam));
        return 0;
    }};
    std::vector<int> Drain()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return percents;
    }
};

ReportCoverInfo Cover()
{
    ReportCoverInfo c;
    c.logoPath = kNoLogoText;
    c.labName = L"电网实验室";
    c.labPosition = L"三号厅";
    c.person = L"张三 李四";
    c.devName = L"QW750";
    c.lightSensor = 300;
    c.temperature = 23.5;
    c.airSpeed = 0.25;
    c.testTime = L"2026-12-20  10:11:12";
    c.mdevName = L"光伏逆变器";
    c.mdevSerialNumber = L"SN-0042";
    c.mdevManufacturer = L"某厂";
    return c;
}

RideThroughResult DipResult()
{
    RideThroughResult r;
    r.BeforeDropEnd = 0.98, r.StartLowTime = 1.0, r.EndLowTime = 1.5, r.AfterDropStart = 1.52;
    r.QRespondStart = 1.0, r.QRespondEnd = 1.03, r.IQWindowEnd = 1.43; // lasts 400 ms
    r.DropDownU = 300, r.P = 6900;
    r.BeforeDropU1 = 399.5, r.OnDropU1 = 80.25, r.AfterDropU1 = std::nan("");
    r.BeforeDropUa = 230.125, r.BeforeDropIa = 10, r.BetweenUa = 46, r.BetweenIa = 12, r.AfterDropUa = 229,
    r.AfterDropIa = 9.5;
    r.BeforeDropUb = 1, r.BetweenUc = 47.5;
    r.BeforeDropP = 6900, r.BeforeDropQ = -12.5, r.BetweenP = 1380, r.BetweenQ = 4000, r.AfterDropP = 6930,
    r.AfterDropQ = 0;
    r.BeforeDropUdc = -99999999.0, r.BetweenUdc = std::nan(""), r.AfterDropUdc = 650000;
    r.KeepTimes = 0.54, r.QRespondTime = 0.03, r.IQRespondAve = 10.25, r.IQRespond = 9, r.IQRespondMax = 11;
    r.PRestoreTime = 0.045, r.PRespondSpeed = 2200;
    r.phaseA = 1, r.phaseB = 0, r.phaseC = 1;
    return r;
}

struct Report {
    wm::HeadlessUser user;
    lvrt::CDocReportView view;
    Report() { EXPECT_TRUE(view.Init(lvrt::kReportTemplateName)); }
    bool Asked(const std::wstring& text, std::size_t from = 0) const
    {
        const std::vector<wm::Question> asked = user.Questions();
        for (std::size_t k = from; k < asked.size(); ++k)
            if (asked[k].text == text)
                return true;
        return false;
    }
};

TEST(LvrtReportDocument, TheCoverAndTheResultFillTheirBookmarks)
{
    Report rep;
    ASSERT_TRUE(fs::exists(rep.view.TemplatePath())) << rep.view.TemplatePath();
    EXPECT_EQ(ReadReport(rep.view.DocumentPath()).Mark("StartLowTime"), ""); // the empty template first
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(QString::fromStdString(rep.view.GetRideThroughPicturePath()), "BMP"));

    Progress progress;
    ASSERT_TRUE(rep.view.Generate(progress.window.hwnd(), Cover(), DipResult()));
    EXPECT_EQ(progress.Drain(), (std::vector<int>{35, 45, 50, 90}));
    const Read r = ReadReport(rep.view.DocumentPath());
    ASSERT_FALSE(r.bookmarks.isEmpty()) << rep.view.DocumentPath();
    const std::map<std::string, std::string> expected = {
        {"labName", "电网实验室"},
        {"labPosition", "三号厅"},
        {"person", "张三 李四"},
        {"devName", "QW750"},
        {"lightSensor", "300.000000"},
        {"temperature", "23.500000"},
        {"airSpeed", "0.250000"},
        {"time", "2026-12-20  10:11:12"},
        {"mdevName", "光伏逆变器"},
        {"mdevSerialNumber", "SN-0042"},
        {"mdevManufacturer", "某厂"},
        {"DropDownU", "300.00000 "},
        {"P", "6900.00000 "},
        {"BeforeDropU1", "399.50000 "},
        {"OnDropU1", "80.25000 "},
        {"AfterDropU1", ""}, // NaN
        {"BeforeDropUa", "230.12500 "},
        {"AfterDropIa", "9.50000 "},
        {"BeforeDropUb", ""}, // phase B is not in the result
        {"BetweenUc", "47.50000 "},
        {"BeforeDropP", "6.90000 "},
        {"BeforeDropQ", "-0.01250 "},
        {"BetweenQ", "4.00000 "},
        {"AfterDropQ", "0.00000 "},
        {"BeforeDropUdc", "------"}, // no DC value: the template's text stays
        {"BetweenUdc", ""},          // NaN is written, as an empty text
        {"AfterDropUdc", "650.00000 "},
        {"StartLowTime", "1.00000 "},
        {"EndLowTime", "1.50000 "},
        {"KeepTimes", "540.00000 "},
        {"QRespondTime", "30.00000 "},
        {"IQRespondlastTime", "400.00000 "},
        {"IQRespondAve", "10.25000 "},
        {"ULowResponseTime", "625.00 "},
        {"IQRespond", "9.00 "},
        {"IQRespondMax", "11.00000 "},
        {"PRestoreTime", "0.04500 "},
        {"PRespondSpeed", "2200.00000 "},
        {"RunThroughWaveText", "图1 穿越波形"},
        {"RunThroughWaveText2", "图2 不存在功率恢复"},
        {"QResponseTimeWaveText", "图3 不存在无功电流响应时间"},
    };
    for (const auto& [mark, text] : expected) {
        EXPECT_TRUE(r.Has(mark.c_str())) << mark;
        EXPECT_EQ(r.Mark(mark.c_str()), text) << mark;
    }
    EXPECT_EQ(r.pictures, 1);                  // the wave picture; no logo was chosen
    EXPECT_TRUE(rep.user.Questions().empty()); // and nothing complains about the missing logo

    // A chosen logo goes to its bookmark.
    ReportCoverInfo withLogo = Cover();
    const std::string logo = rep.view.WorkingFolder() + "logo.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(logo), "PNG"));
    withLogo.logoPath = fs::path(logo).wstring();
    ASSERT_TRUE(rep.view.Generate(progress.window.hwnd(), withLogo, DipResult()));
    EXPECT_EQ(ReadReport(rep.view.DocumentPath()).pictures, 2);
    fs::remove(logo);
}

TEST(LvrtReportDocument, TheLowVoltageResponseIsTheNearestStep)
{
    const struct {
        double ms, step;
    } cases[] = {{400, 625},   {387.5, 150}, {5000, 150},  {0, 150},     {-3000, 150},
                 {1214, 1018}, {1215, 1410}, {1900, 1804}, {1902, 1804}, {1903, 2000},
                 {2100, 2000}, {3999, 2000}, {4000, 150}};
    for (const auto& c : cases)
        EXPECT_EQ(lvrt::NearestResponseStep(c.ms), c.step) << c.ms;

    // In the document: the lasting time of the reactive current picks the step; NaN writes nothing.
    for (const auto& [lasting, text] :
         {std::pair<double, std::string>{0.3875, "150.00 "}, {1.9, "1804.00 "}, {std::nan(""), ""}}) {
        Report rep;
        RideThroughResult r = DipResult();
        r.QRespondEnd = 1.0;
        r.IQWindowEnd = 1.0 + lasting;
        Progress progress;
        ASSERT_TRUE(rep.view.Generate(progress.window.hwnd(), Cover(), r));
        EXPECT_EQ(ReadReport(rep.view.DocumentPath()).Mark("ULowResponseTime"), text) << lasting;
    }
}

TEST(LvrtReportDocument, WithoutADipItsFiguresAreSaidNotFound)
{
    struct Case {
        const char* name;
        double before, start, end, after;
    };
    // No dip at all, and a dip still running at the end of the recording (its start found, no end).
    for (const Case& c : {Case{"none", 0, 0, 0, 0}, Case{"open", 0.98, 1.0, 0, 0}}) {
        Report rep;
        RideThroughResult r = DipResult();
        r.BeforeDropEnd = c.before, r.StartLowTime = c.start, r.EndLowTime = c.end,
        r.AfterDropStart = c.after;
        Progress progress;
        ASSERT_TRUE(rep.view.Generate(progress.window.hwnd(), Cover(), r));
        EXPECT_EQ(progress.Drain(), (std::vector<int>{35, 45, 90})) << c.name;
        const Read read = ReadReport(rep.view.DocumentPath());
        EXPECT_EQ(read.Mark("labName"), "电网实验室");
        // The test's own settings stand; nothing measured from the dip is printed as a figure.
        EXPECT_EQ(read.Mark("DropDownU"), "300.00000 ") << c.name;
        EXPECT_EQ(read.Mark("IQRespond"), "9.00 ") << c.name;
        EXPECT_EQ(read.Mark("AfterDropUa"), "229.00000 ") << c.name; // the whole recording's mean
        for (const char* mark : {"StartLowTime", "EndLowTime", "KeepTimes", "BeforeDropUa", "BetweenIc",
                                 "BeforeDropP", "QRespondTime", "IQRespondAve", "IQRespondMax",
                                 "IQRespondlastTime", "ULowResponseTime", "PRestoreTime", "PRespondSpeed"})
            EXPECT_EQ(read.Mark(mark), "未找到") << c.name << " " << mark;
        EXPECT_EQ(read.Mark("BeforeDropUdc"), "------");
        EXPECT_EQ(read.Mark("RunThroughWaveText"), "图1 不存在穿越波形");
        EXPECT_EQ(read.pictures, 0);
    }
}

TEST(LvrtReportDocument, ADipWithoutAReactiveResponseOrWithAMissingValue)
{
    Report rep;
    RideThroughResult r = DipResult();
    r.QRespondEnd = r.IQWindowEnd = 0; // the reactive current never reached its threshold
    r.PRespondSpeed = kLvrtMissing;    // a recovery over no time
    Progress progress;
    ASSERT_TRUE(rep.view.Generate(progress.window.hwnd(), Cover(), r));
    const Read read = ReadReport(rep.view.DocumentPath());
    EXPECT_EQ(read.Mark("KeepTimes"), "540.00000 ");
    for (const char* mark : {"QRespondTime", "IQRespondAve", "IQRespondMax", "ULowResponseTime"})
        EXPECT_EQ(read.Mark(mark), "未找到") << mark;
    EXPECT_EQ(read.Mark("PRespondSpeed"), "");
}

// A dip whose voltage never came back (no return found): the return's figures are not found, never a
// negative duration or the whole recording's means; the support ends where its current fell. And a support
// still running when the recording ended: its response time stands, its length, mean and largest value are
// not found.
TEST(LvrtReportDocument, WithoutAReturnOfTheVoltageItsFiguresAreSaidNotFound)
{
    const char* const afterDip[] = {"KeepTimes",   "AfterDropU1", "AfterDropUa", "AfterDropIa",
                                    "AfterDropUc", "AfterDropP",  "AfterDropQ",  "AfterDropUdc"};
    const char* const window[] = {"IQRespondlastTime", "IQRespondAve", "IQRespondMax", "ULowResponseTime"};
    for (const bool supportEnds : {true, false}) {
        SCOPED_TRACE(supportEnds ? "the support ends" : "the support runs to the end");
        Report rep;
        RideThroughResult r = DipResult();
        r.AfterDropStart = 0, r.KeepTimes = 0;
        if (!supportEnds)
            r.IQWindowEnd = 0;
        Progress progress;
        ASSERT_TRUE(rep.view.Generate(progress.window.hwnd(), Cover(), r));
        const Read read = ReadReport(rep.view.DocumentPath());
        for (const char* mark : afterDip)
            EXPECT_EQ(read.Mark(mark), "未找到") << mark;
        EXPECT_EQ(read.Mark("EndLowTime"), "1.50000 ");
        EXPECT_EQ(read.Mark("BetweenUa"), "46.00000 ");
        EXPECT_EQ(read.Mark("QRespondTime"), "30.00000 ");
        EXPECT_EQ(read.Mark("PRestoreTime"), "0.04500 ");
        const char* const ended[] = {"400.00000 ", "10.25000 ", "11.00000 ", "625.00 "};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(read.Mark(window[k]), supportEnds ? ended[k] : "未找到") << window[k];
    }
}

// A reactive current the voltage was too low to split is not measurable (not "not found"): before the
// response, all of its figures; only during the support, the support's. A power that never got back within
// the recording keeps its recovery's figures, marked 未恢复 beside them.
TEST(LvrtReportDocument, AnUnmeasurableReactiveCurrentAndAPowerThatNeverGotBackAreSaidSo)
{
    const char* const response[] = {"QRespondTime"};
    const char* const window[] = {"IQRespondlastTime", "IQRespondAve", "IQRespondMax", "ULowResponseTime"};
    const struct {
        const char* name;
        bool responseUnmeasured, supportUnmeasured, powerShort;
    } cases[] = {
        {"no voltage before the response", true, false, false},
        {"no voltage during the support", false, true, false},
        {"the power short", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Report rep;
        RideThroughResult r = DipResult();
        r.responseUnmeasured = c.responseUnmeasured, r.supportUnmeasured = c.supportUnmeasured;
        r.powerShort = c.powerShort;
        Progress progress;
        ASSERT_TRUE(rep.view.Generate(progress.window.hwnd(), Cover(), r));
        const Read read = ReadReport(rep.view.DocumentPath());
        for (const char* mark : response)
            EXPECT_EQ(read.Mark(mark), c.responseUnmeasured ? "无法测量" : "30.00000 ") << mark;
        const char* const measured[] = {"400.00000 ", "10.25000 ", "11.00000 ", "625.00 "};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(read.Mark(window[k]),
                      c.responseUnmeasured || c.supportUnmeasured ? "无法测量" : measured[k])
                << window[k];
        EXPECT_EQ(read.Mark("PRestoreTime"), c.powerShort ? "0.04500 未恢复" : "0.04500 ");
        EXPECT_EQ(read.Mark("PRespondSpeed"), c.powerShort ? "2200.00000 未恢复" : "2200.00000 ");
        EXPECT_EQ(read.Mark("KeepTimes"), "540.00000 ");
        EXPECT_EQ(read.Mark("StartLowTime"), "1.00000 ");
    }
}

TEST(LvrtReportDocument, AMissingTemplateWritesNoDocument)
{
    Report rep;
    ASSERT_TRUE(rep.view.Init("missing.dotx"));
    Progress progress;
    EXPECT_FALSE(rep.view.Generate(progress.window.hwnd(), Cover(), DipResult()));
    EXPECT_EQ(progress.Drain(), (std::vector<int>{35}));
    EXPECT_FALSE(fs::exists(rep.view.DocumentPath()));
}

TEST(LvrtReportDocument, ReportsMadeInOneSecondKeepNamesOfTheirOwn)
{
    Report rep;
    std::set<std::string> names{rep.view.DocumentPath()};
    std::set<std::string> pictures{rep.view.GetRideThroughPicturePath()};
    Progress progress;
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(rep.view.Generate(progress.window.hwnd(), Cover(), DipResult()));
        names.insert(rep.view.DocumentPath());
        rep.view.ResetForNewTest();
        pictures.insert(rep.view.GetRideThroughPicturePath());
        names.insert(rep.view.DocumentPath());
    }
    EXPECT_EQ(names.size(), 7u);
    EXPECT_EQ(pictures.size(), 4u);
}

TEST(LvrtReportDocument, TheViewDeletesOnlyWhatItMadeBesideTheRecordings)
{
    // app_data/LVRT is also the default test-data folder: the user's recordings lie there.
    const fs::path lvrtData = fs::path(Utility::GetAppDataFolder()) / "LVRT";
    fs::create_directories(lvrtData);
    const fs::path recording = lvrtData / "test_1.qwd";
    std::ofstream(recording) << "recorded";
    std::string work, document;
    {
        Report rep;
        work = rep.view.WorkingFolder();
        EXPECT_EQ(fs::path(work).parent_path().parent_path(), lvrtData);
        Progress progress;
        ASSERT_TRUE(rep.view.Generate(progress.window.hwnd(), Cover(), DipResult()));
        document = rep.view.DocumentPath();
        QImage(10, 10, QImage::Format_RGB32)
            .save(QString::fromStdString(rep.view.GetReactiveResponsePicturePath()), "BMP");
        EXPECT_TRUE(fs::exists(document));
    }
    EXPECT_FALSE(fs::exists(document));
    EXPECT_FALSE(fs::exists(work));
    EXPECT_TRUE(fs::exists(recording));
    EXPECT_TRUE(fs::is_directory(lvrtData));
}

TEST(LvrtReportDocument, TheExportNamesItsCopyOnceAndSaysWhenItFails)
{
    support::TempFolder out;
    Report rep;
    Progress progress;
    ASSERT_TRUE(rep.view.Generate(progress.window.hwnd(), Cover(), DipResult()));
    auto exportTo = [&](const std::string& chosen, int answer) {
        rep.user.AnswerWith([answer](const wm::Question&) { return answer; });
        const auto previous = wm::SetFileAsker([chosen](const wm::FileQuestion&) {
            return chosen.empty() ? std::vector<std::wstring>{}
                                  : std::vector<std::wstring>{fs::path(chosen).wstring()};
        });
        const int result = rep.view.Export();
        wm::SetFileAsker(previous);
        return result;
    };

    EXPECT_EQ(exportTo(out.File("abc"), wm::IDOK), 1);
    EXPECT_EQ(ReadReport(out.File("abc.docx")).Mark("StartLowTime"), "1.00000 ");
    EXPECT_TRUE(rep.Asked(lvrt::kExportDoneText));
    EXPECT_EQ(exportTo(out.File("def.docx"), wm::IDOK), 1);
    EXPECT_TRUE(fs::exists(out.File("def.docx")));
    EXPECT_FALSE(fs::exists(out.File("def.docx.docx")));
    EXPECT_EQ(exportTo("", wm::IDOK), 0);

    // An existing file is asked about; Cancel keeps it as it was.
    std::ofstream(out.File("old.docx")) << "old";
    EXPECT_EQ(exportTo(out.File("old.docx"), wm::IDCANCEL), 0);
    EXPECT_TRUE(rep.Asked(L"文件已存在是否替换？"));
    EXPECT_EQ(fs::file_size(out.File("old.docx")), 3u);
    // Also when the name gets its extension from us.
    EXPECT_EQ(exportTo(out.File("old"), wm::IDCANCEL), 0);
    EXPECT_EQ(fs::file_size(out.File("old.docx")), 3u);

    // A copy that cannot be written says so, and never that the report was exported.
    const std::size_t before = rep.user.Questions().size();
    EXPECT_EQ(exportTo(out.File("no/such/folder/r.docx"), wm::IDOK), 0);
    EXPECT_TRUE(rep.Asked(lvrt::kExportFailedText, before));
    EXPECT_FALSE(rep.Asked(lvrt::kExportDoneText, before));
}

} // namespace
