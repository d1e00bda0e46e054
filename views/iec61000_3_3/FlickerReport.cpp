/*
 * Fills a Word template with the results of one unit and saves it as a document and a second copy.
 * Generate takes its values from the evaluation and passes them through the small text helpers
 * into bookmarks, then appends the period table and the view pictures. Saving, destroying the
 * report object and looking at the files on disk must follow in that order. The member paths
 * change only after that last look, and they name the files this object deletes.
 */
#include "views/iec61000_3_3/FlickerReport.h"

#include "base/ProgramFolder.h"
#include "compat/ini/PrivateProfile.h"
#include "compat/winmsg/WinMsg.h"
#include "report/word_report/Docwright.h"
#include "views/iec61000_3_3/FlickerPanes.h"
#include "views/iec61000_3_3/core/FlickerEvaluation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <atomic>
#include <cstdio>
#include <ctime>

namespace glimmer33 {
namespace {

namespace wm = compat::winmsg;

std::wstring Wide(const std::string& utf8)
{
    return QString::fromStdString(utf8).toStdWString();
}

// Output is cut silently at 127 bytes. Arguments must match the conversions in format by hand, and
// the result is read as UTF-8, so formats may hold Chinese text.
template <typename... Args> std::wstring Format(const char* format, Args... args)
{
    char text[128];
    std::snprintf(text, sizeof text, format, args...);
    return Wide(text);
}

std::wstring LocalTime(std::time_t when, const char* format)
{
    std::tm local{};
    char text[64] = "";
    if (localtime_r(&when, &local) != nullptr)
        std::strftime(text, sizeof text, format, &local);
    return Wide(text);
}

// A measured value: "无效值" without frames or when it is no sensible reading.
bool Invalid(double value)
{
    // Zero and 999999999 itself are valid. A quantity that reads 0 because it was not measured
    // passes here and needs its own check, as Plt gets in Generate.
    return value < 0 || value > 999999999;
}

std::wstring Verdict(int verdict)
{
    return verdict == 1 ? L"通过" : verdict == 0 ? L"失败" : L"无效";
}

std::wstring PeriodCell(bool frames, double value, const char* format)
{
    if (!frames)
        return L"无效值";
    // Tested before Invalid so that the marker keeps its own text even if its value lies outside
    // the valid range. The comparison is exact, so the marker must arrive unrounded.
    if (value == kNoValue)
        return L"无数据";
    if (Invalid(value))
        return L"无效值";
    return Format(format, value);
}

std::wstring WiringText(int32_t wiring)
{
    switch (wiring) {
    case 0:
        return L"一相二线";
    case 2:
        return L"三相三线";
    case 3:
        return L"三相四线";
    case 4:
        return L"三电压三电流";
    default:
        return {};
    }
}

bool Written(const std::string& path)
{
    // Generate reads no result from SaveAsDocument, so a file that exists and is not empty is its
    // only sign of success; the content is not looked at.
    const QFileInfo info(QString::fromStdString(path));
    return info.isFile() && info.size() > 0;
}

// Distinguishes two generations of one unit within the same second.
std::atomic<unsigned> g_generation{0};

} // namespace

std::string FlickerTemplatePath()
{
    return Utility::JoinPath(Utility::GetProgramFolder(), "Config/IEC61000/Summary_IEC61000_3_3.dotx");
}

std::string FlickerWorkFolder()
{
    const std::string folder = Utility::JoinPath(Utility::GetAppDataFolder(), "IEC61000");
    QDir().mkpath(QString::fromStdString(folder));
    return folder;
}

std::wstring AnalyzerMaker()
{
    const std::string ini = Utility::JoinPath(Utility::GetConfigFolder(), "App.ini");
    char text[256] = "";
    GetPrivateProfileString("Report", "AnalyzerMaker", "Analyzer", text, sizeof text, ini.c_str());
    return Wide(text);
}

FlickerReport::~FlickerReport()
{
    RemoveFiles();
}

void FlickerReport::RemoveFiles()
{
    // The paths stay set after the files are gone. Generate overwrites both straight afterwards; a
    // new caller would have to clear them itself.
    if (!m_document.empty())
        QFile::remove(QString::fromStdString(m_document));
    if (!m_backup.empty())
        QFile::remove(QString::fromStdString(m_backup));
}

bool FlickerReport::Generate(const ReportTexts& texts, FlickerEvaluation& e, int unit,
                             CResultViewManager* views, const ViewFlags& flags,
                             const std::function<void()>& step)
{
    // A full run ticks eight times, a run that fails the file check seven times, and one that
    // lacks the template or the report object not at all.
    auto tick = [&step] {
        if (step)
            step();
    };
    // The old paths are kept on purpose of the failure case: Done() is then false while they still
    // name the previous pair, and Unit() already gives the unit just tried.
    m_done = false;
    m_error.clear();
    m_unit = unit;
    const std::string folder = FlickerWorkFolder();
    const std::string templatePath = m_template.empty() ? FlickerTemplatePath() : m_template;
    if (!QFileInfo(QString::fromStdString(templatePath)).isFile()) {
        m_error = L"报表模板丢失，无法生成结果报表！";
        wm::MessageBox(nullptr, m_error, L"开始失败", wm::MB_OK | wm::MB_ICONWARNING);
        return false;
    }
    // The new pair is written under names of its own; the previous pair goes only once both new files
    // stand. The stamp keeps the name the documents always had, a counter tells apart two in one second.
    const std::wstring stamp = LocalTime(std::time(nullptr), "%Y%m%d%H%M%S");
    std::string base =
        Utility::JoinPath(folder, QString::fromStdWString(stamp).toStdString() + std::to_string(unit));
    // Compared with this object's own last document only. If the counter stood at 0, a second run
    // within the second gets names ending in "_1.docx" and "_1bak.docx", so saving cannot
    // overwrite the pair still in use.
    if (base + ".docx" == m_document)
        base += "_" + std::to_string(++g_generation);
    const std::string document = base + ".docx";
    const std::string backup = base + "bak.docx";

    report::IReport* report = CreateReportObj(Wide(templatePath));
    if (report == nullptr) {
        m_error = L"报表对象无法创建";
        return false;
    }
    auto set = [report](const wchar_t* bookmark, const std::wstring& text) {
        report->SetBookmarkText(bookmark, text, 0);
    };
    const FlickerSettings& s = e.Settings();
    const ReportCoverInfo& c = texts.cover;
    if (QFileInfo(QString::fromStdWString(c.logoPath)).isFile())
        report->InsertPictureAtBookmark(L"LogoImage", c.logoPath);
    set(L"airSpeed", Format("%lf", c.airSpeed));
    set(L"devName", c.devName);
    set(L"labName", c.labName);
    set(L"labPosition", c.labPosition);
    set(L"lightSensor", Format("%lf", c.lightSensor));
    set(L"mdevManufacturer", c.mdevManufacturer);
    set(L"mdevName", c.mdevName);
    set(L"mdevSerialNumber", c.mdevSerialNumber);
    set(L"person", c.person);
    set(L"temperature", Format("%lf", c.temperature));
    set(L"time", LocalTime(static_cast<std::time_t>(s.startTime), "%Y-%m-%d %X"));
    tick();

    report->SetFontColor(0);
    set(L"EUTName", texts.eutName);
    set(L"SummaryNumber", L"001");
    set(L"SummaryDescription", texts.description);
    set(L"SummaryName", texts.reportName);
    set(L"TestTime", LocalTime(std::time(nullptr), "%Y - %m - %d %X"));
    set(L"PeriodCountTitle", L"周期次数");
    set(L"PeriodCount", Format("%d次周期", s.periodCount));
    set(L"Analyzer", AnalyzerMaker() + L" " + texts.deviceName);
    tick();

    // A dmax test has no dc or dt limit and takes its dmax limit from manualDmaxLimit, the same
    // one ApplySettings sends. A limit of 4 is printed as "dmax (4.000000%)".
    const bool flicker = s.testMode == TEST_MODE_FLICKER;
    set(L"Wiring", WiringText(s.wiring));
    set(L"Standard", L"IEC61000-3-3");
    set(L"Channel", Format("单元%d", unit + 1));
    set(L"RatedVoltage", Format("%d V", static_cast<int>(s.unValue)));
    set(L"RatedFrequency", Format("%d hz", s.frequency));
    set(L"dcLimit", flicker ? Format("dc (%f%%)", static_cast<double>(s.dcLimit)) : L"dc (NA)");
    set(L"dmaxLimit", Format("dmax (%f%%)", static_cast<double>(flicker ? s.dmaxLimit : s.manualDmaxLimit)));
    set(L"dtLimit", flicker ? Format("dt (%f%%)", static_cast<double>(s.dtLimit)) : L"dt (NA)");
    set(L"PltLimit", Format("Plt (%f)", static_cast<double>(s.pltLimit)));

    const bool frames = e.HasFrames();
    const int verdict = e.GetVerdict(unit);
    if (e.EndedEarly(unit))
        set(L"IsPass", Wide(EarlyEndText(verdict == 0, e.CompletedPeriods(unit), s.periodCount)));
    else
        set(L"IsPass", verdict == 1 ? L"通过" : verdict == 0 ? L"失败" : verdict == 2 ? L"NA" : L"");
    auto measured = [frames](double value) {
        return !frames || Invalid(value) ? L"无效值" : Format("%f", value);
    };
    set(L"TestVoltage", measured(e.LastU(unit)));
    set(L"TestFrequency", measured(e.LastF(unit)));
    if (flicker) {
        set(L"dc", Verdict(e.JudgeDc(unit)));
        set(L"dmax", Verdict(e.JudgeDmax(unit)));
        set(L"dt", Verdict(e.JudgeDt(unit)));
    } else {
        set(L"dc", L"dmax模式下不测量");
        set(L"dmax", Verdict(e.JudgeDmax(unit)));
        set(L"dt", L"dmax模式下不测量");
    }
    // The checks go from no valid reading, through no Plt yet, to a judged one. The value is
    // narrowed to float for the comparison: 0.65 as a float is about 0.64999998, so a double 0.65
    // would count as above a float limit of 0.65 and fail.
    const double plt = e.Plt(unit);
    if (!frames || Invalid(plt))
        set(L"Plt", L"无效值");
    else if (!e.HasPlt(unit))
        set(L"Plt", L"未测得Plt"); // stopped before the first Plt: its 0 is no reading to judge
    else
        set(L"Plt", Format("%f", plt) + (s.pltCheck != 1                         ? L"无效数据"
                                         : static_cast<float>(plt) <= s.pltLimit ? L"通过"
                                                                                 : L"失败"));

    // The period table follows the template's last heading.
    report->MoveToEnd();
    if (report::ReportTable* table = report->AddTable(s.periodCount + 1, 5, 1)) {
        auto cell = [report, table](int row, int column, const std::wstring& text) {
            report->SetCellText(table, row, column, text, false, false);
        };
        cell(1, 1, L"No.");
        cell(1, 2, Format("dc (%.2f%%)", static_cast<double>(s.dcLimit)));
        cell(1, 3, Format("dmax (%.2f%%)", static_cast<double>(s.dmaxLimit)));
        cell(1, 4, Format("dt (%.2f%%),%d ms", static_cast<double>(s.dtLimit), s.dtTime));
        cell(1, 5, Format("pst (%.2f)", static_cast<double>(s.pstLimit)));
        // Row 1 holds the headings, so period i goes to row i + 2: 12 periods make 13 rows, and i
        // = 11 fills row 13. The loop covers the planned periods, also those an early stop left
        // unmeasured.
        for (int i = 0; i < s.periodCount; ++i) {
            cell(i + 2, 1, Format("%d", i + 1));
            cell(i + 2, 2, PeriodCell(frames, e.GetPeriodDc(i, unit), "%f%%"));
            cell(i + 2, 3, PeriodCell(frames, e.GetPeriodDmax(i, unit), "%f%%"));
            cell(i + 2, 4, PeriodCell(frames, e.GetPeriodDt(i, unit), "%.2f"));
            cell(i + 2, 5, PeriodCell(frames, e.GetPst(i, unit), "%.2f"));
        }
    }
    tick();

    if (views) {
        report->MoveToEnd();
        // View 306 is governed by flags[1] and view 310 by flags[5]; flags[0], the report view,
        // has no picture exported here.
        for (int id = 306; id <= 310; ++id)
            if (flags[static_cast<size_t>(id - 305)] != 0)
                if (CResultView* view = views->View(id))
                    view->ExportTo(report, unit, folder);
    }
    tick();
    report->SaveAsDocument(Wide(document));
    tick();
    report->SaveAsDocument(Wide(backup));
    tick();
    // Both saves need the object, and nothing since its creation returns early. A return added in
    // between would have to destroy the object first.
    DestroyReportObj(report);
    tick();
    if (!Written(document) || !Written(backup)) {
        QFile::remove(QString::fromStdString(document));
        QFile::remove(QString::fromStdString(backup));
        m_error = L"报表文件未能写入：" + Wide(document);
        return false;
    }
    // RemoveFiles works on the member paths, so it has to run before they take the new names.
    if (document != m_document)
        RemoveFiles();
    m_document = document;
    m_backup = backup;
    m_done = true;
    tick();
    return true;
}

} // namespace glimmer33
