/*
 * Fills a unit's summary template by bookmark and saves the result. Generate opens the report
 * through the base class, writes the cover, then the test settings of the unit's channel, then the
 * evaluated values, notes and verdict if there is an evaluation, and saves last. Its small helpers
 * turn numbers and UTF-8 text into the wide strings that the bookmarks take. Settings are
 * formatted by Fixed and evaluated values by Number, which puts dashes in place of NaN and
 * infinity.
 */
#include "views/Overtonia/SummaryResult.h"

#include "report/word_report/Docwright.h"
#include "views/kit/harmonic/core/QueryLimits.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cmath>
#include <cstdio>
#include <ctime>

namespace overtonia {

namespace {

std::wstring Wide(const std::string& utf8)
{
    return QString::fromStdString(utf8).toStdWString();
}

// A number in the printf format, or "------" for a value that is no number.
std::wstring Number(const char* format, double value)
{
    if (std::isnan(value) || std::isinf(value))
        return L"------";
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return Wide(text);
}

// Unlike Number, this has no check for NaN or infinity. Text beyond 63 characters is cut off by
// snprintf.
std::wstring Fixed(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return Wide(text);
}

// Indexed directly by the unit's voltageRange, so the order matters, and the bound of 8 in
// Generate must change along with the number of entries.
const char* const kVoltageRanges[] = {"0.3V", "1V", "3V", "10V", "30V", "100V", "300V", "1000V"};

} // namespace

namespace {

// The empty test must come first, because back() on an empty string is undefined. "out" becomes
// "out/", while "out/" stays as it is.
std::string WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

CSummaryResult::CSummaryResult(int unit, std::string folder, std::string stamp, std::string templatePath)
    : CUnitDocument(unit, WithSlash(std::move(folder)), stamp, std::move(templatePath))
{
}

void CSummaryResult::Generate(const HarmonicTestSettings& settings, const ReportCoverInfo& cover,
                              const CQueryLimits* evaluation)
{
    report::IReport* report = Open();
    // Without an open report nothing is filled in and Save is not reached.
    if (report == nullptr)
        return;
    auto set = [report](const wchar_t* bookmark, const std::wstring& text, std::uint32_t colour = 0) {
        report->SetBookmarkText(bookmark, text, colour);
    };
    FillCover(*report, cover, settings.standard.startTime, "%Y-%m-%d %X", Number);
    const bool threePhase = settings.wiring == 1;
    set(L"wiring", threePhase ? L"3相4线" : L"1相2线");

    // The unit and its settings: c is the unit's channel (channel 1 when the index matches none).
    const int enabled = settings.EnabledUnit(Unit());
    // EnabledUnit gives a zero-based index and channels count from 1: index 2 becomes channel 3,
    // whose settings are then read from units[2] and setFundamental[2].
    const int channel = enabled < 0 ? 1 : enabled + 1;
    const UnitChannelSettings& unit = settings.units[static_cast<std::size_t>(channel - 1)];
    const HarmonicStandardSettings& standard = settings.standard;
    set(L"element", L"单元" + std::to_wstring(channel));
    // A range outside the table leaves this bookmark unwritten; the equipment class below is
    // handled the same way.
    if (unit.voltageRange >= 0 && unit.voltageRange < 8)
        set(L"VolRange", Wide(kVoltageRanges[unit.voltageRange]));
    static const wchar_t* const kClasses[] = {L"A类设备", L"B类设备", L"C类设备", L"D类设备"};
    if (standard.equipmentClass >= 0 && standard.equipmentClass < 4)
        set(L"ClassType", kClasses[standard.equipmentClass]);
    set(L"CurrentRange", Fixed(unit.extSensor == 1 ? "%0.4fV" : "%0.4fA", unit.currentRange));
    set(L"PowerLimit", standard.equipmentClass == 2 ? L"------" : standard.powerLimit == 1 ? L"50W" : L"75W");
    {
        const long long ms = standard.durationMs;
        char text[64];
        // Hours are not wrapped, the other fields are: 3725042 ms gives 01:02:05:042, and 25 hours
        // give 25:00:00:000.
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld:%03lld", ms / 3600000, ms / 60000 % 60,
                      ms / 1000 % 60, ms % 1000);
        set(L"TestDuration", Wide(text));
    }
    set(L"VoltageRate", threePhase ? L"400V" : L"230V");
    set(L"voltage_user", threePhase ? L"400 V" : L"230 V");
    // This one flag decides both the fundamental current and the power factor; the rated power has
    // its own.
    const bool setFundamental = standard.useSetFundamental == 1;
    set(L"RatePower_user",
        standard.useSetRatedPower == 1 ? Fixed("%.4f W", standard.setRatedPower) : L"------");
    set(L"FundCur_user", setFundamental
                             ? Fixed("%.4f A", standard.setFundamental[static_cast<std::size_t>(channel - 1)])
                             : L"------");
    set(L"PF_user", setFundamental ? Fixed("%.4f", standard.setPowerFactor) : L"------");
    set(L"TDD", L"------");

    if (evaluation != nullptr) {
        const CQueryLimits& e = *evaluation;
        set(L"FundCurAverage", Number("%.4lf A", e.GetAverage(1)));
        set(L"THC", Number("%.4lf A", e.GetTHC()));
        set(L"POHCLimit", Number("%.4lf A", e.GetPOHCLimit()));
        set(L"POHCMax", Number("%.4lf A", e.GetPOHC()));
        set(L"P", Number("%.4lf W", e.GetPower()));
        set(L"Q", Number("%.4lf var", e.GetSummaryMax(SummaryMax::reactivePower)));
        set(L"S", Number("%.4lf VA", e.GetSummaryMax(SummaryMax::apparentPower)));
        set(L"DIN", Number("%.4lf %%", e.GetSummaryMax(SummaryMax::din)));
        set(L"THDC", Number("%.4lf %%", e.GetSummaryMax(SummaryMax::thdc)));
        set(L"THDV", Number("%.4lf %%", e.GetSummaryMax(SummaryMax::thdv)));
        set(L"PWHD", Number("%.4lf %%", e.GetSummaryMax(SummaryMax::pwhd)));
        set(L"THD_IND", Number("%.4lf", e.GetSummaryMax(SummaryMax::thdInd)));
        set(L"THD_CMP", Number("%.4lf", e.GetSummaryMax(SummaryMax::thdCmp)));
        set(L"voltage_test", Number("%.4f V", e.GetVoltage()));
        set(L"RatePower_test", Number("%.4lf W", e.GetPower()));
        set(L"FundCur_test", Number("%.4lf A", e.GetMax(1)));
        set(L"PF_test", Number("%.4lf", e.GetPowerFactor()));
        // Notes are numbered by their position in the iteration, not by their id, so the bookmarks
        // run note1, note2 and so on without gaps.
        int n = 1;
        for (const auto& [id, note] : e.GetNotes()) {
            (void)id;
            set((L"note" + std::to_wstring(n++)).c_str(), Wide(note.text));
        }
        if (e.Failed())
            set(L"resultName", L"失败", 255);
        else
            set(L"resultName", L"成功", 0x8000);
    }

    // Reached with or without an evaluation, so a null one still yields a saved document with
    // cover and settings.
    Save(report);
}

} // namespace overtonia
