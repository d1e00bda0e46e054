/*
 * Keeps the two report files of one unit and fills the cover bookmarks. A derived report calls
 * Open for a fresh report object, fills it and passes it to Save, which writes both files and
 * destroys the object. The destructor deletes the files, so whatever reads them must do so while
 * this object lives.
 */
#include "views/kit/harmonic/UnitDocument.h"

#include "report/word_report/Docwright.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <ctime>
#include <utility>

namespace overtonia {
namespace {

std::wstring Wide(const std::string& utf8)
{
    return QString::fromStdString(utf8).toStdWString();
}

} // namespace

// With folder "out/", stamp "7_" and unit 2 the paths are out/7_2.docx and out/7_2bak.docx.
CUnitDocument::CUnitDocument(int unit, const std::string& folder, const std::string& stamp,
                             std::string templatePath)
    : m_unit(unit), m_document(folder + stamp + std::to_string(unit) + ".docx"),
      m_copy(folder + stamp + std::to_string(unit) + "bak.docx"), m_template(std::move(templatePath))
{
}

CUnitDocument::~CUnitDocument()
{
    RemoveFiles();
}

void CUnitDocument::RemoveFiles() const
{
    QFile::remove(QString::fromStdString(m_document));
    QFile::remove(QString::fromStdString(m_copy));
}

report::IReport* CUnitDocument::Open()
{
    // Checked before the old files are removed: a missing template, or a path that names a
    // directory, leaves them in place and clears the ready flag.
    if (!QFileInfo(QString::fromStdString(m_template)).isFile()) {
        m_ready = false;
        return nullptr;
    }
    m_ready = true;
    RemoveFiles();
    return CreateReportObj(Wide(m_template));
}

void CUnitDocument::Save(report::IReport* report) const
{
    // Both saves must come before DestroyReportObj, which ends the caller's pointer too.
    report->SaveAsDocument(Wide(m_document));
    report->SaveAsDocument(Wide(m_copy));
    DestroyReportObj(report);
}

void FillCover(report::IReport& report, const ReportCoverInfo& cover, std::int64_t startTime,
               const char* timeFormat,
               const std::function<std::wstring(const char* format, double value)>& number)
{
    auto set = [&report](const wchar_t* bookmark, const std::wstring& text) {
        report.SetBookmarkText(bookmark, text, 0);
    };
    // Without a logo file the LogPic bookmark stays as the template has it.
    if (QFileInfo(QString::fromStdWString(cover.logoPath)).isFile())
        report.InsertPictureAtBookmark(L"LogPic", cover.logoPath);
    set(L"labName", cover.labName);
    set(L"labPosition", cover.labPosition);
    set(L"person", cover.person);
    set(L"devName", cover.devName);
    set(L"lightSensor", number("%.2lf", cover.lightSensor));
    set(L"temperature", number("%.2lf", cover.temperature));
    set(L"airSpeed", number("%.2lf", cover.airSpeed));
    {
        const std::time_t start = static_cast<std::time_t>(startTime);
        std::tm local{};
        // Starts empty, so a time localtime_r cannot convert puts an empty text at the bookmark.
        char text[64] = "";
        if (localtime_r(&start, &local) != nullptr)
            std::strftime(text, sizeof text, timeFormat, &local);
        set(L"time", Wide(text));
    }
    set(L"mdevName", cover.mdevName);
    set(L"mdevSerialNumber", cover.mdevSerialNumber);
    set(L"mdevManufacturer", cover.mdevManufacturer);
}

} // namespace overtonia
