/*
 * Fills the report template of one recorded unit from the test settings, the cover information and
 * a finished CHarmonicAnalysis. Generate opens the document, sets one bookmark after another
 * through a small lambda, and hands the document to Save at the end. Numbers pass through Value or
 * a text helper first, so each bookmark receives finished text with its unit. Nothing is judged
 * here: the verdict and the notes are read from the analysis, which must therefore have been
 * evaluated, and had its supply checked, before Generate runs.
 */
#include "views/iec61000_3_12/UnitReport.h"

#include "base/ProgramFolder.h"
#include "report/word_report/Docwright.h"
#include "views/kit/harmonic/core/HarmonicTestFile.h"
#include "views/iec61000_3_12/core/ResultTexts.h"
#include "views/iec61000_3_12/core/TestFile.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cmath>
#include <cstdio>
#include <ctime>

namespace iec312 {
namespace {

std::wstring Wide(const std::string& utf8)
{
    return QString::fromStdString(utf8).toStdWString();
}

// An evaluator's value in its format, "------" when it is no number.
std::wstring Value(const char* format, double value)
{
    return Wide(Number(format, value));
}

// Indexed by a unit's voltageRange setting, 0 to 7, so the order of the entries matters: setting 5
// prints "100V".
const char* const kVoltageRanges[] = {"0.3V", "1V", "3V", "10V", "30V", "100V", "300V", "1000V"};

} // namespace

std::string ReportTemplatePath()
{
    return Utility::JoinPath(Utility::GetProgramFolder(), "Config/IEC61000/IEC61000-3-12.dotx");
}

// The slash is appended here, so the folder is expected without a trailing one.
CUnitReport::CUnitReport(int unit, std::string folder, std::string stamp, std::string templatePath)
    : CUnitDocument(unit, folder + "/", stamp, std::move(templatePath))
{
}

// The settings must be those the analysis was evaluated with, because the report prints settings
// such as the rated current beside results that depend on them.
void CUnitReport::Generate(const TestSettings& settings, const ReportCoverInfo& cover,
                           const CHarmonicAnalysis& e)
{
    report::IReport* report = Open();
    if (report == nullptr)
        return;
    // The default colour 0 is black in the colour form the result bookmark uses below.
    auto set = [report](const wchar_t* bookmark, const std::wstring& text, std::uint32_t colour = 0) {
        report->SetBookmarkText(bookmark, text, colour);
    };
    overtonia::FillCover(*report, cover, settings.standard.startTime, "%Y-%m-%d %H:%M:%S", Value);
    set(L"wiring", settings.Supply() == 1 ? L"3相4线" : L"1相2线");

    // EnabledUnit turns the recorded-unit index into a zero-based channel. The report shows
    // channels from 1, so 2 prints as 单元3, and a negative answer falls back to channel 1. The
    // subtraction below returns to the zero-based index for the units array.
    const int enabled = settings.EnabledUnit(Unit());
    const int channel = enabled < 0 ? 1 : enabled + 1;
    const auto& unit = settings.instrument.units[static_cast<size_t>(channel - 1)];
    const StandardSettings& s = settings.standard;
    const SummaryValues& v = e.Summary();
    set(L"element", L"单元" + std::to_wstring(channel));
    set(L"TestDuration", Wide(overtonia::DurationText(s.testTimeMs)));
    // A range outside the table leaves the bookmark as the template has it instead of reading past
    // the array.
    if (unit.voltageRange >= 0 && unit.voltageRange < 8)
        set(L"VoltageRange", Wide(kVoltageRanges[unit.voltageRange]));
    {
        // With an external sensor (extSensor 1) the current range is printed in volts, otherwise
        // in amperes.
        char text[64];
        std::snprintf(text, sizeof text, unit.extSensor == 1 ? "%0.4fV" : "%0.4fA", unit.currentRange);
        set(L"CurrentRange", Wide(text));
    }
    set(L"TDD", L"------");
    set(L"THC", Value("%.4lf A", v.maxSummary[7]));
    // Without a limit table nothing needs an Rsce: its 0 is printed as it stands.
    set(L"MaxRsce", e.Table() >= 0 && e.Table() <= 2 ? Wide(NeededRsceText(v.minRequiredRsce))
                                                     : Value("%.4lf", v.minRequiredRsce));
    set(L"MinRsce", Wide(MinRsceText(v.rsceForLimits)));
    set(L"Iequ", Value("%.4f A", s.ratedCurrent));
    set(L"Ipmedance", Value("%.4f Ω", s.impedance));
    set(L"I1Aver", Value("%.4lf A", e.Order(1).avgCurrent));
    set(L"POHCMax", Value("%.4lf A", v.maxSummary[8]));
    set(L"I1Max", Value("%.4lf A", e.Order(1).maxCurrent));
    set(L"P", Value("%.4lf W", v.maxP));
    set(L"Q", Value("%.4lf var", v.maxQ));
    set(L"S", Value("%.4lf VA", v.maxS));
    set(L"VoltageRate", std::to_wstring(s.ratedVoltage) + L" V");
    set(L"THD_CMP", Value("%.4lf", v.maxSummary[2]));
    set(L"outVoltage", Value("%.4lf V", v.maxU1));
    set(L"speI1", s.referenceSource == 1 ? Value("%.4f A", s.setReference) : L"------");
    set(L"THDV", Value("%.4lf %%", v.maxSummary[0]));
    set(L"THD_IND", Value("%.4lf", v.maxSummary[1]));
    set(L"PWHDMax", Value("%.4lf %%", v.maxSummary[6]));
    set(L"PowerFactor", Value("%.4lf", v.maxPowerFactor));
    set(L"PWHDAver", Value("%.4lf %%", v.avgPwhd));
    set(L"DIN", Value("%.4lf %%", v.maxSummary[4]));
    set(L"THDMax", Value("%.4lf %%", v.maxSummary[5]));
    set(L"LimitType", Wide(LimitTableName(e.Table())));
    set(L"THDAver", Value("%.4lf %%", v.avgThd));
    set(L"I3Max", Wide(RatioClassText(e.Order(3).maxRatio)));
    set(L"I5", Wide(RatioClassText(e.Order(5).maxRatio)));
    set(L"I7", Wide(RatioClassText(e.Order(7).maxRatio)));
    // Notes are numbered by position, not by message key: messages with keys 1 and 3 fill note1
    // and note2. The map keeps them in key order, and note bookmarks beyond the last message are
    // not touched.
    int n = 1;
    for (const auto& [key, text] : e.Messages()) {
        (void)key;
        set((L"note" + std::to_wstring(n++)).c_str(), Wide(text));
    }
    // Colours as the report object takes them (0x00BBGGRR): red, and green RGB(0, 128, 0).
    if (e.Failed())
        set(L"result", L"失败", 0x0000FF);
    else
        set(L"result", L"成功", 0x008000);
    Save(report);
}

} // namespace iec312
