/*
 * Turns an evaluated lift analysis into the three certificate documents and into the cell texts of
 * the two analysis tables. The constructor makes a private folder and fixes the three file names;
 * without that folder Generate writes nothing. Generate withdraws readiness, deletes the previous
 * documents, then has Write fill each template through FillCertificate and save it. The report
 * objects come from the injected maker and go back to it, and the ready flag is raised last, once
 * all files exist.
 */
#include "views/liftgauge/core/Certificates.h"

#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "report/word_report/Docwright.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <stdlib.h>
#include <system_error>

namespace fs = std::filesystem;

namespace liftgauge {
namespace {

// Declared apart from its definition because GCC refuses a trailing attribute on a definition; the
// attribute makes the compiler check the arguments against the format.
std::wstring Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::wstring Format(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    // Formats as UTF-8 bytes and widens afterwards, so the Chinese text in the formats passes
    // through unchanged. vsnprintf cuts the result at 255 bytes, so formats and arguments must
    // stay short.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return UTF8ToUnicode(buffer);
}

std::wstring Wide(const std::string& text)
{
    return UTF8ToUnicode(text.c_str());
}

// "mWh/(kg ·m)": the dot is U+00B7 after a blank.
constexpr const char* kSpecificUnit = "mWh/(kg \u00b7m)";

std::wstring ClassText(const std::string& letter)
{
    return Wide(letter) + L"类能效等级";
}

} // namespace

std::vector<std::pair<std::wstring, std::wstring>>
CertificateTexts(const CLiftEEAnalysis& a, const LIFT_TEST_SETTINGS& s, const std::wstring& date)
{
    // Standby and travel demand each carry their own class letter here; the overall class reaches
    // the certificate only as the picture. The usage category is the one Evaluate stored back in
    // the settings, so the evaluation has to come first.
    return {{L"Manufacturer", s.manufacturer},
            {L"Location", s.address},
            {L"LiftModel", s.liftModel},
            {L"LiftType", s.liftTypeText},
            {L"NominalLoad", Format("%.2f kg", static_cast<double>(s.ratedLoadKg))},
            {L"NominalSpeed", Format("%.2f m/s", static_cast<double>(s.speedMps))},
            {L"OperatingDays", L"365 天"},
            {L"StandbyDemand", Format("%.2f W", s.standbyPowerW)},
            {L"StandByType", ClassText(StandbyClassLetter(a.standbyClass))},
            {L"TravelDemand", Format("%.2f %s", a.specificTravelEnergy, kSpecificUnit)},
            {L"TravelType", ClassText(TravelClassLetter(a.travelClass))},
            {L"UsageType", Format("电梯属于VDI4707使用类型%d", s.usageCategory)},
            {L"Time", date},
            {L"YearDemand", Format("%.2f kWh", a.yearlyEnergy)}};
}

std::string ClassPicturePath(const std::string& picturesFolder, int overallClass)
{
    char name[16];
    // The clamp keeps the name within the seven pictures: class 2 gives C.png, while -1 gives
    // A.png and 9 gives G.png.
    std::snprintf(name, sizeof name, "%c.png", 'A' + std::clamp(overallClass, 0, kClassCount - 1));
    return Utility::JoinPath(picturesFolder, name);
}

bool FillCertificate(report::IReport& report, const CLiftEEAnalysis& analysis,
                     const LIFT_TEST_SETTINGS& settings, const std::string& picturesFolder,
                     const std::wstring& date)
{
    bool ok = true;
    // A refused text doesn't stop the loop: the remaining bookmarks are still filled, and ok
    // remembers that one failed. The error text is read after each call, since it is the only sign
    // of a refusal used here.
    for (const auto& [bookmark, text] : CertificateTexts(analysis, settings, date)) {
        report.SetBookmarkText(bookmark, text, 0);
        ok = ok && report.ErrorText().empty();
    }
    const std::string picture = ClassPicturePath(picturesFolder, analysis.overallClass);
    // The insertion stands left of && so that the picture is tried even when a text was refused.
    return report.InsertPictureAtBookmark(L"Image", Wide(picture)) && ok;
}

std::wstring CertificateDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r writes into the local structure, not into a buffer shared by the process, which
    // matters because Generate runs on the evaluation thread.
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y - %m - %d", &local);
    return Wide(buffer);
}

bool ClassTableText(const CLiftEEAnalysis& a, int row, int column, std::wstring& text)
{
    text.clear();
    // Cells outside the table are answered too, with an empty text. Column 0 is the letter, so
    // kCategoryCount itself is still a valid column.
    if (row < 0 || row >= kClassCount || column < 0 || column > kCategoryCount)
        return true;
    if (column == 0)
        text = Wide(StandbyClassLetter(row));
    else
        // Class G has no upper limit: it is what lies above F.
        text = Format(row < kClassCount - 1 ? "≤ %.2lf" : "> %.2lf", a.classLimits[column - 1][row]);
    return true;
}

bool DetailTableText(const CLiftEEAnalysis& a, const LIFT_TEST_SETTINGS& s, int row, int column,
                     std::wstring& text)
{
    text.clear();
    // Flattens the cell to one number, six columns to a row, so that even numbers are labels and
    // the following odd number is the value. Row 2, column 3 gives 2 * 6 + 3 = 15, the overall
    // class. Columns must stay within 0 to 5, because column 6 of row 0 would count as the first
    // cell of row 1.
    switch (row * 6 + column) {
    case 0:
        text = L"电梯使用类型";
        break;
    case 1:
        text = Format("%d", s.usageCategory);
        break;
    case 2:
        text = L"额定载荷";
        break;
    case 3:
        text = Format("%.2f kg", static_cast<double>(s.ratedLoadKg));
        break;
    case 4:
        text = L"速度";
        break;
    case 5:
        text = Format("%.2f m/s", static_cast<double>(s.speedMps));
        break;
    case 6:
        text = L"提升高度";
        break;
    case 7:
        text = Format("%.2f m", static_cast<double>(s.travelHeightM));
        break;
    case 8:
        text = L"载荷因数";
        break;
    case 9:
        text = Format("%.2f", static_cast<double>(a.loadFactor));
        break;
    case 10:
        text = L"待机输出需求";
        break;
    case 11:
        text = Format("%.2f W", s.standbyPowerW);
        break;
    case 12:
        text = L"特定运行能量消耗";
        break;
    case 13:
        text = Format("%.2f Wh", s.runEnergyWh);
        break;
    case 14:
        text = L"能效等级";
        break;
    case 15:
        // The standby table serves for the overall class as well, since both class tables hold the
        // same letters in the same order.
        text = Wide(StandbyClassLetter(a.overallClass));
        break;
    case 16:
        text = L"运行时特定能量需求";
        break;
    case 17:
        text = Format("%.3f %s", a.specificTravelEnergy, kSpecificUnit);
        break;
    case 18:
        text = L"平均每天运行时间";
        break;
    case 19:
        text = Format("%.2f h", static_cast<double>(a.runningHoursPerDay));
        break;
    case 20:
        text = L"每天运行额定距离";
        break;
    case 21:
        text = Format("%.2f m", static_cast<double>(a.distancePerDay));
        break;
    case 22:
        text = L"每天运行能量需求";
        break;
    case 23:
        text = Format("%.3f Wh", a.runningEnergyPerDay);
        break;
    case 24:
        text = L"平均每天待机时间";
        break;
    case 25:
        text = Format("%.2f h", static_cast<double>(a.standbyHoursPerDay));
        break;
    case 26:
        text = L"每天待机能量需求";
        break;
    case 27:
        text = Format("%.3f Wh", a.standbyEnergyPerDay);
        break;
    case 28:
        text = L"每天能量总需求";
        break;
    case 29:
        text = Format("%.3f Wh", a.totalEnergyPerDay);
        break;
    case 30:
        text = L"特定总能量需求";
        break;
    case 31:
        text = Format("%.3f %s", a.totalSpecificEnergy, kSpecificUnit);
        break;
    case 32:
        text = L"每年能量总需求";
        break;
    case 33:
        text = Format("%.3f kWh", a.yearlyEnergy);
        break;
    default:
        break;
    }
    return false;
}

Certificates::Paths Certificates::InstalledPaths()
{
    const std::string program = Utility::GetProgramFolder();
    // Templates and pictures are read from the program folder, while the cache lies in the data
    // folder because documents are written there.
    return {Utility::JoinPath(program, "Config/IEC61000/LiftsEnergyEfficiency.dotx"),
            Utility::JoinPath(program, "Config/IEC61000/LiftsEnergyEfficiencyRaw.dotx"),
            Utility::JoinPath(program, "skin/EnergyLevel/"),
            Utility::JoinPath(Utility::GetAppDataFolder(), "IEC61000/summary_cache")};
}

Certificates::ReportMaker Certificates::DocwrightMaker()
{
    // Creation and destruction are handed over as a pair, so an object is always released by the
    // counterpart of the function that made it.
    return {[](const std::wstring& path) { return CreateReportObj(path); },
            [](report::IReport* report) { DestroyReportObj(report); }};
}

Certificates::Certificates(Paths paths, ReportMaker maker)
    : m_paths(std::move(paths)), m_maker(std::move(maker))
{
    std::error_code ec;
    // The error code is not examined: if the cache folder is missing, mkdtemp fails as well, and
    // that one check covers both cases.
    fs::create_directories(m_paths.cache, ec);
    std::string pattern = Utility::JoinPath(m_paths.cache, "lift-XXXXXX");
    // mkdtemp replaces the six X characters in place and creates the folder, so the string must be
    // writable and is the folder's real name only after success. On failure the folder and all
    // three paths stay empty, which the other methods test for.
    if (!::mkdtemp(pattern.data()))
        return;
    m_folder = pattern;
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    // The names are fixed once per object, so each Generate writes to the same three paths and the
    // stamp tells when the object was made, not the document.
    m_colour = Utility::JoinPath(m_folder, std::string(stamp) + "_clr.docx");
    m_colourCopy = Utility::JoinPath(m_folder, std::string(stamp) + "_clrbak.docx");
    m_mono = Utility::JoinPath(m_folder, std::string(stamp) + "_wb.docx");
}

Certificates::~Certificates()
{
    if (m_folder.empty())
        return;
    std::error_code ec;
    // The error_code overload reports a failure without throwing, which a destructor must not do.
    fs::remove_all(m_folder, ec);
}

void Certificates::RemoveDocuments() const
{
    std::error_code ec;
    // The paths are empty when no folder could be made. A document that doesn't exist is no error
    // for fs::remove, so this can run before the first Generate and after a partial one.
    for (const std::string* path : {&m_colour, &m_colourCopy, &m_mono})
        if (!path->empty())
            fs::remove(*path, ec);
}

bool Certificates::Write(const std::string& templatePath, const std::vector<std::string>& outputs,
                         const CLiftEEAnalysis& analysis, const LIFT_TEST_SETTINGS& settings,
                         const std::wstring& date)
{
    // A maker without a create function counts as one that cannot make the object. From here to
    // destroy there is no early return, so a failed fill or save still releases the report.
    report::IReport* report = m_maker.create ? m_maker.create(Wide(templatePath)) : nullptr;
    if (!report)
        return false;
    bool ok = FillCertificate(*report, analysis, settings, m_paths.pictures, date);
    // One filled report is saved under each name, which is how the colour document and its copy
    // get the same content. The first failure ends the saving.
    for (const std::string& out : outputs) {
        if (!ok)
            break;
        report->SaveAsDocument(Wide(out));
        std::error_code ec;
        // A save counts only when the report has no error and the file is really on disk.
        ok = report->ErrorText().empty() && fs::is_regular_file(out, ec);
    }
    if (m_maker.destroy)
        m_maker.destroy(report);
    return ok;
}

void Certificates::Generate(const CLiftEEAnalysis& analysis, const LIFT_TEST_SETTINGS& settings)
{
    // The export offers nothing while a run is under way or after one that failed.
    m_ready = false;
    // The old documents go before the checks below, so a run that stops early leaves no
    // certificate of an earlier analysis.
    RemoveDocuments();
    std::error_code ec;
    if (m_folder.empty() || !fs::is_regular_file(m_paths.colourTemplate, ec))
        return;
    // The date is taken once, so both templates print the same day even when midnight passes
    // between them.
    const std::wstring date = CertificateDate();
    // The black-and-white document is tried only after the colour ones succeeded. If it fails, the
    // colour files already written are removed below.
    if (Write(m_paths.colourTemplate, {m_colour, m_colourCopy}, analysis, settings, date) &&
        Write(m_paths.monoTemplate, {m_mono}, analysis, settings, date)) {
        m_ready = true;
        return;
    }
    RemoveDocuments();
}

} // namespace liftgauge
