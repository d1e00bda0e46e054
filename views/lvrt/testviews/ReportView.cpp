/*
 * Fills the report template with a test's cover data, figures and pictures, then previews, exports
 * and finally deletes the result. CDocReportView works in a temporary folder of its own: Init must
 * run first to create it and to name the files. Generate inserts whichever pictures exist under
 * the names in m_picture and saves the document that ShowPreview and Export use. CSummaryPreView
 * is the dialog around that view. CReportConfig gathers the cover data and posts preview and
 * export requests to its view window instead of carrying them out.
 */
#include "views/lvrt/testviews/ReportView.h"

#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "report/cover_info/IReportBase.h"
#include "report/word_report/Docwright.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace lvrt {

namespace wm = compat::winmsg;
namespace fs = std::filesystem;

namespace {

std::wstring Wide(const std::string& text)
{
    return Utility::stringToWstring(text, Utility::lenientConversion);
}

// "%.5f " unless told otherwise; a NaN is an empty text.
std::wstring Number(double value, const char* format = "%.5f ")
{
    if (std::isnan(value))
        return std::wstring();
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return Wide(text);
}

// The error code overload does not throw on a file system error, so a missing path, a folder and a
// path that cannot be examined all answer false.
bool IsFile(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The case of the extension does not matter: "a.DOCX" passes. A name of fewer than five characters
// cannot hold the extension, and substr would throw on the wrapped-around start position.
bool EndsWithDocx(const std::wstring& path)
{
    if (path.size() < 5)
        return false;
    std::wstring tail = path.substr(path.size() - 5);
    for (wchar_t& c : tail)
        c = static_cast<wchar_t>(std::towlower(c));
    return tail == L".docx";
}

} // namespace

// The search starts at 150 with a distance of 2000, so only a step nearer than that replaces it.
// For 700 the distances to 150 and 625 are 550 and 75, and the result is 625. On a tie the smaller
// step wins, because a later one must be strictly nearer. NaN fails each comparison and would give
// 150, so the caller has to sort it out first.
double NearestResponseStep(double milliseconds)
{
    static constexpr double kSteps[] = {150, 625, 1018, 1410, 1804, 2000};
    double result = 150, best = 2000;
    for (double step : kSteps) {
        const double distance = std::fabs(milliseconds - step);
        if (distance < best) {
            best = distance;
            result = step;
        }
    }
    return result;
}

// Numbers are compared exactly, and a NaN among them makes a cover differ even from itself. A
// field added to ReportCoverInfo has to be added here too, or a change to it goes unnoticed.
bool SameCover(const ReportCoverInfo& a, const ReportCoverInfo& b)
{
    return a.logoPath == b.logoPath && a.labName == b.labName && a.labPosition == b.labPosition &&
           a.person == b.person && a.devName == b.devName && a.lightSensor == b.lightSensor &&
           a.temperature == b.temperature && a.airSpeed == b.airSpeed && a.testTime == b.testTime &&
           a.mdevName == b.mdevName && a.mdevSerialNumber == b.mdevSerialNumber &&
           a.mdevManufacturer == b.mdevManufacturer;
}

// ---------------------------------------------------------------------------------------------------------
// CDocReportView

CDocReportView::CDocReportView() = default;

// The document is closed before its file is removed, and the files go before the folder, since
// remove does not delete a folder that still holds something. Errors land in ec and are ignored;
// names in m_made whose file was never written do no harm.
CDocReportView::~CDocReportView()
{
    CloseWindow();
    std::error_code ec;
    for (const std::string& path : m_made)
        fs::remove(path, ec);
    if (!m_work.empty())
        fs::remove(m_work, ec); // only when nothing else was put there
}

// Needs m_work, as it also looks for documents on disk. A second call within the same second
// returns the stamp with "_2", a third with "_3". If the local time cannot be had the stamp is
// empty, and the numbering still keeps the names apart.
std::string CDocReportView::TakeStamp()
{
    std::string stamp;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32];
    if (localtime_r(&now, &local) && std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local))
        stamp = text;
    // Two reports in one second would overwrite each other's document.
    std::string unique = stamp;
    for (int n = 2; m_stamps.count(unique) || IsFile(m_work + unique + ".docx"); ++n)
        unique = stamp + "_" + std::to_string(n);
    m_stamps.insert(unique);
    return unique;
}

// Every name given out is also noted in m_made, so documents replaced by later ones are still
// deleted when the view goes.
void CDocReportView::NameDocument(const std::string& stamp)
{
    m_document = m_work + stamp + ".docx";
    m_made.insert(m_document);
}

void CDocReportView::NamePictures(const std::string& stamp)
{
    m_picture[0] = m_work + stamp + "_RT.bmp";
    m_picture[1] = m_work + stamp + "_RT2.bmp";
    m_picture[2] = m_work + stamp + "_QR.bmp";
    for (const std::string& p : m_picture)
        m_made.insert(p);
}

// Returns false only when the temporary folder cannot be made; m_work is then still empty and the
// destructor leaves the folder step out. True means the folder and the names are ready, even if no
// report object could be created for the empty document.
bool CDocReportView::Init(const std::string& templateName)
{
    m_template = Utility::JoinPath(Utility::GetProgramFolder(), "Config/LVRT/" + templateName);
    const std::string root = Utility::JoinPath(Utility::GetAppDataFolder(), "LVRT");
    std::error_code ec;
    fs::create_directories(root, ec);
    // mkdtemp replaces the six X in place and creates the folder under the resulting unique name,
    // so the string has to be writable and is the real path afterwards.
    std::string pattern = root + "/report-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return false;
    m_work = pattern + "/";
    const std::string stamp = TakeStamp();
    NameDocument(stamp);
    NamePictures(stamp);
    // The empty template as a document, so that the preview has something to show before a report.
    if (report::IReport* report = CreateReportObj(Wide(m_template))) {
        report->SaveAsDocument(Wide(m_document));
        DestroyReportObj(report);
    }
    return true;
}

// Closes the old document but keeps the window, which ReshowPreview can use again. The last test's
// pictures are deleted and new names given out, so the next report cannot pick up old waves. The
// old document stays on disk until the view is destroyed, and the new name has no file until
// Generate saves one.
void CDocReportView::ResetForNewTest()
{
    if (GetSafeHwnd() && m_open) {
        CloseDocument();
        m_open = false;
    }
    std::error_code ec;
    for (const std::string& p : m_picture)
        fs::remove(p, ec);
    const std::string stamp = TakeStamp();
    NameDocument(stamp);
    NamePictures(stamp);
}

// Each call saves under a new name, while the pictures keep the names from Init or ResetForNewTest
// and must be on disk by now. Progress goes to the window as message 1145 with the percentage as
// its first parameter. Between creating the report object and DestroyReportObj there is no return
// once the null test has passed; one added there would have to destroy the object first.
bool CDocReportView::Generate(wm::HWND progress, const ReportCoverInfo& cover, const RideThroughResult& r)
{
    std::error_code ec;
    fs::remove(m_document, ec);
    // TakeStamp picks a name that no file has yet, which is what lets the test at the end tell
    // whether this run saved anything.
    NameDocument(TakeStamp());
    report::IReport* report = CreateReportObj(Wide(m_template));
    wm::PostMessage(progress, 1145, 35, 0);
    if (!report)
        return false;
    auto text = [report](const wchar_t* mark, const std::wstring& value) {
        report->SetBookmarkText(mark, value, 0);
    };

    // Without a chosen logo the cover holds a text, not a file: asking to insert it would show an error.
    if (IsFile(Utility::wstringToString(cover.logoPath, Utility::lenientConversion)))
        report->InsertPictureAtBookmark(L"LogoImage", cover.logoPath);
    text(L"airSpeed", Number(cover.airSpeed, "%lf"));
    text(L"devName", cover.devName);
    text(L"labName", cover.labName);
    text(L"labPosition", cover.labPosition);
    text(L"lightSensor", Number(cover.lightSensor, "%lf"));
    text(L"mdevManufacturer", cover.mdevManufacturer);
    text(L"mdevName", cover.mdevName);
    text(L"mdevSerialNumber", cover.mdevSerialNumber);
    text(L"person", cover.person);
    text(L"temperature", Number(cover.temperature, "%lf"));
    text(L"time", cover.testTime);

    // The settings of the test are always its own; what is measured from the dip is said not found when
    // the recording holds no dip (or no return of the voltage, or no reactive response, or no end of it),
    // and not measurable where the voltage was gone, never printed as a figure of nothing; a value that
    // could not be computed stays empty. Without a dip the after-dip means are those of the whole
    // recording. A recovery that ran to the recording's end says so beside its figures.
    using Needs = LvrtNeeds;
    // True means the bookmark already has its text, so the caller must not write to it again.
    auto missing = [&](const wchar_t* mark, Needs needs) {
        switch (LvrtFigureOf(r, needs)) {
        case LvrtFigure::NotFound:
            text(mark, kNotFoundText);
            return true;
        case LvrtFigure::Unmeasured:
            text(mark, kUnmeasuredText);
            return true;
        case LvrtFigure::Shown:
            break;
        }
        return false;
    };
    // An empty text is still written for a value that could not be computed, which clears whatever
    // the template has at the bookmark. The note is added only to a real figure, and a format
    // passed in here should end in a space to keep the two apart.
    auto figure = [&](const wchar_t* mark, double value, Needs needs, const char* format = "%.5f ") {
        if (missing(mark, needs))
            return;
        std::wstring shown =
            value == kLvrtMissing || std::isnan(value) ? std::wstring() : Number(value, format);
        if (const wchar_t* note = LvrtFigureNote(r, needs); note && !shown.empty())
            shown += note; // the format ends in a space
        text(mark, shown);
    };
    text(L"DropDownU", Number(r.DropDownU));
    text(L"P", Number(r.P));
    figure(L"BeforeDropU1", r.BeforeDropU1, Needs::Dip);
    figure(L"OnDropU1", r.OnDropU1, Needs::Dip);
    figure(L"AfterDropU1", r.AfterDropU1, Needs::AfterWindow);
    // The six values of a phase stand in the same order as the names below, and the two lists must
    // change together. Index 2 of phase b, for example, puts r.BetweenUb at the bookmark
    // "BetweenUb".
    const struct {
        unsigned char flag;
        wchar_t letter;
        double values[6];
    } phases[] = {
        {r.phaseA,
         L'a',
         {r.BeforeDropUa, r.BeforeDropIa, r.BetweenUa, r.BetweenIa, r.AfterDropUa, r.AfterDropIa}},
        {r.phaseB,
         L'b',
         {r.BeforeDropUb, r.BeforeDropIb, r.BetweenUb, r.BetweenIb, r.AfterDropUb, r.AfterDropIb}},
        {r.phaseC,
         L'c',
         {r.BeforeDropUc, r.BeforeDropIc, r.BetweenUc, r.BetweenIc, r.AfterDropUc, r.AfterDropIc}},
    };
    const wchar_t* const names[6] = {L"BeforeDropU", L"BeforeDropI", L"BetweenU",
                                     L"BetweenI",    L"AfterDropU",  L"AfterDropI"};
    // A phase whose flag is 0 is passed over, so its bookmarks keep the template's text. Entries 4
    // and 5 are the after-dip means and depend on the window after the dip, the others on the dip
    // alone.
    for (const auto& phase : phases)
        if (phase.flag)
            for (int k = 0; k < 6; ++k)
                figure((std::wstring(names[k]) + phase.letter).c_str(), phase.values[k],
                       k >= 4 ? Needs::AfterWindow : Needs::Dip);
    // A DC voltage the recording does not hold keeps the template's text; one after a return that never
    // came is not found.
    auto dc = [&](const wchar_t* mark, double value, Needs needs) {
        if (!LvrtFigureExists(r, needs))
            text(mark, kNotFoundText);
        else if (value != kLvrtMissing)
            text(mark, Number(value / 1000));
    };
    figure(L"BeforeDropP", r.BeforeDropP / 1000, Needs::Dip);
    figure(L"BeforeDropQ", r.BeforeDropQ / 1000, Needs::Dip);
    dc(L"BeforeDropUdc", r.BeforeDropUdc, Needs::Nothing);
    figure(L"BetweenP", r.BetweenP / 1000, Needs::Dip);
    figure(L"BetweenQ", r.BetweenQ / 1000, Needs::Dip);
    dc(L"BetweenUdc", r.BetweenUdc, Needs::Nothing);
    figure(L"AfterDropP", r.AfterDropP / 1000, Needs::AfterWindow);
    figure(L"AfterDropQ", r.AfterDropQ / 1000, Needs::AfterWindow);
    dc(L"AfterDropUdc", r.AfterDropUdc, Needs::AfterWindow);
    figure(L"StartLowTime", r.StartLowTime, Needs::Dip);
    figure(L"EndLowTime", r.EndLowTime, Needs::Dip);
    figure(L"KeepTimes", r.KeepTimes * 1000, Needs::Recovery);
    figure(L"QRespondTime", r.QRespondTime * 1000, Needs::Response);
    // The difference is in seconds and is shown in milliseconds: 0.7 s becomes 700, and
    // ULowResponseTime below then reads "625.00 ", the nearest step.
    const double lasting = (r.IQWindowEnd - r.QRespondEnd) * 1000;
    figure(L"IQRespondlastTime", lasting, Needs::ResponseWindow);
    figure(L"IQRespondAve", r.IQRespondAve, Needs::ResponseWindow);
    // NaN is caught here because NearestResponseStep would turn it into 150, a figure that looks
    // measured.
    if (!missing(L"ULowResponseTime", Needs::ResponseWindow))
        text(L"ULowResponseTime",
             std::isnan(lasting) ? std::wstring() : Number(NearestResponseStep(lasting), "%.2f "));
    text(L"IQRespond", Number(r.IQRespond, "%.2f "));
    figure(L"IQRespondMax", r.IQRespondMax, Needs::ResponseWindow);
    figure(L"PRestoreTime", r.PRestoreTime, Needs::PowerRecovery);
    figure(L"PRespondSpeed", r.PRespondSpeed, Needs::PowerRecovery);
    wm::PostMessage(progress, 1145, 45, 0);

    const struct {
        const std::string& path;
        const wchar_t* mark;
        const wchar_t* captionMark;
        const wchar_t* caption;
        const wchar_t* missing;
        int percent;
    } pictures[] = {
        {m_picture[0], L"RunThroughWave", L"RunThroughWaveText", L"图1 穿越波形", L"图1 不存在穿越波形", 50},
        {m_picture[1], L"RunThroughWave2", L"RunThroughWaveText2", L"图2 功率恢复", L"图2 不存在功率恢复",
         55},
        {m_picture[2], L"QResponseTimeWave", L"QResponseTimeWaveText", L"图3 无功电流响应时间",
         L"图3 不存在无功电流响应时间", 60},
    };
    // A picture that is not on disk changes only its caption and posts no progress, so the
    // percentage may go from 45 straight to 90.
    for (const auto& p : pictures) {
        if (IsFile(p.path)) {
            report->InsertPictureAtBookmark(p.mark, Wide(p.path));
            text(p.captionMark, p.caption);
            wm::PostMessage(progress, 1145, static_cast<wm::WPARAM>(p.percent), 0);
        } else {
            text(p.captionMark, p.missing);
        }
    }

    report->SaveAsDocument(Wide(m_document));
    wm::PostMessage(progress, 1145, 90, 0);
    DestroyReportObj(report);
    // Success is judged by the file itself: the name was unused before, so a file there now was
    // written by this run.
    return IsFile(m_document);
}

// The window is created on the first call and used again afterwards. A parent is needed for that
// first call only as far as creation goes; without one the user gets the message and the result is
// false.
bool CDocReportView::ShowPreview(QWidget* parent)
{
    if (!GetSafeHwnd() && (!parent || !Create(parent, parent->rect()))) {
        wm::MessageBox(nullptr, L"证书预览功能异常！", L"预览失败", wm::MB_OK | wm::MB_ICONWARNING);
        return false;
    }
    return compat::ui::ShowDocument(*this, parent, QString::fromStdString(m_document), m_open, true);
}

// Does nothing without a window or while a document is open. That leaves a window whose document
// was closed, as after ResetForNewTest, and it then gets the current m_document.
void CDocReportView::ReshowPreview()
{
    QWidget* window = GetSafeHwnd();
    if (!window || m_open)
        return;
    window->show();
    compat::ui::ShowDocument(*this, window->parentWidget(), QString::fromStdString(m_document), m_open,
                             false);
}

// The document is closed while its window still exists. CSummaryPreView's destructor calls this
// and the view's own destructor calls it again, so it has to cope with a window that is already
// gone.
void CDocReportView::CloseWindow()
{
    if (GetSafeHwnd() && m_open)
        CloseDocument();
    m_open = false;
    DestroyWindow();
}

// Returns 1 only after the copy has succeeded; a cancelled dialog, a refused overwrite and a
// failed copy all give 0.
int CDocReportView::Export()
{
    wm::FileQuestion question;
    question.kind = wm::FileQuestionKind::SaveFile;
    question.filter = L"LVRT测试报表 (*.docx)";
    question.confirmOverwrite = false; // asked below, once the name has its extension
    question.name = L"LvrtReportExport";
    const std::vector<std::wstring> chosen = wm::AskFiles(question);
    if (chosen.empty() || chosen.front().empty())
        return 0;
    std::wstring target = chosen.front();
    // The extension is added, not exchanged: "a.doc" becomes "a.doc.docx". This must happen before
    // the overwrite question, which has to be about the name really written.
    if (!EndsWithDocx(target))
        target += L".docx";
    const std::string path = Utility::wstringToString(target, Utility::lenientConversion);
    if (IsFile(path) &&
        wm::MessageBox(nullptr, L"文件已存在是否替换？", L"提示", wm::MB_OKCANCEL) == wm::IDCANCEL)
        return 0;
    std::error_code ec;
    // With no document on disk the copy is not tried and ec stays clear, so copied has to be
    // tested as well as ec.
    const bool copied =
        IsFile(m_document) && fs::copy_file(m_document, path, fs::copy_options::overwrite_existing, ec);
    if (!copied || ec) {
        wm::MessageBox(nullptr, kExportFailedText, L"错误", wm::MB_OK | wm::MB_ICONERROR);
        return 0;
    }
    wm::MessageBox(nullptr, kExportDoneText, L"成功", wm::MB_OK);
    return 1;
}

// ---------------------------------------------------------------------------------------------------------
// CSummaryPreView

CSummaryPreView::CSummaryPreView()
    : m_export(new QPushButton(QStringLiteral("导出"), this)),
      m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setObjectName(QStringLiteral("9023"));
    setWindowTitle(QStringLiteral("报表预览"));
    m_export->setObjectName(QStringLiteral("1058"));
    m_cancel->setObjectName(QStringLiteral("2"));
    m_export->resize(100, 30);
    connect(m_export, &QPushButton::clicked, this, [this] { m_document.Export(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(1024, 768);
}

// The document window was created as a child of this dialog, so it is closed here, before the
// QDialog base is destroyed along with its children.
CSummaryPreView::~CSummaryPreView()
{
    m_document.CloseWindow();
}

// Centres the buttons at one third and two thirds of the width and gives the document what lies
// above them. At 1024 by 768 with a 100 by 30 button, y is 723, the buttons start at 291 and 632,
// and the document is 721 high. The max keeps that height from going negative in a very low
// dialog.
void CSummaryPreView::Layout()
{
    const int cx = width(), cy = height();
    const QSize size = m_export->size();
    const int y = cy - size.height() - 15;
    m_export->move(cx / 3 - size.width() / 2, y);
    m_cancel->setGeometry(2 * cx / 3 - size.width() / 2, y, size.width(), size.height());
    if (QWidget* window = m_document.GetSafeHwnd())
        window->setGeometry(0, 0, cx, std::max(0, y - 2));
}

void CSummaryPreView::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Layout();
}

// Creates the preview on first use and returns the view even if that failed, so the pointer is
// never null but may have no window. Layout has to follow, because ShowPreview creates the window
// over the whole dialog, buttons included.
CDocReportView* CSummaryPreView::GetReportWindow()
{
    if (!m_document.GetSafeHwnd()) {
        m_document.ShowPreview(this);
        Layout();
    }
    return &m_document;
}

// ---------------------------------------------------------------------------------------------------------
// CReportConfig

CReportConfig::CReportConfig(QWidget* parent, wm::HWND view)
    : QDialog(parent), m_view(view), m_cover(GetDlgObjInterface())
{
    setObjectName(QStringLiteral("1025"));
    setWindowTitle(QStringLiteral("报表选项"));
    resize(520, 640);
    auto* preview = new QPushButton(QStringLiteral("预览报表"), this);
    preview->setObjectName(QStringLiteral("1059"));
    preview->setDefault(true);
    preview->setGeometry(150, 595, 110, 30);
    auto* exportButton = new QPushButton(QStringLiteral("导出报表"), this);
    exportButton->setObjectName(QStringLiteral("1058"));
    exportButton->setGeometry(280, 595, 110, 30);
    connect(preview, &QPushButton::clicked, this, [this] { Request(1147); });
    connect(exportButton, &QPushButton::clicked, this, [this] { Request(1148); });
    // The cover object may be null; the dialog then opens without the cover fields and
    // GetCoverInfo answers false.
    if (m_cover)
        if (QWidget* window = m_cover->Create(this))
            window->move(10, 10);
}

// The cover object is released while the dialog, the parent of its window, still exists.
CReportConfig::~CReportConfig()
{
    if (m_cover)
        m_cover->Release();
}

// The request is only posted, so the click returns at once and the dialog stays open while the
// view handles the message later.
void CReportConfig::Request(wm::UINT message)
{
    if (TestInstallWord())
        wm::PostMessage(m_view, message, 0, 0);
    else
        wm::MessageBox(nullptr, L"建立word应用程序错误,请确认已安装Word产品!", L"提示",
                       wm::MB_OK | wm::MB_ICONINFORMATION);
}

bool CReportConfig::GetCoverInfo(ReportCoverInfo* out)
{
    return m_cover && m_cover->GetInfo(out);
}

// Returns once the dialog has finished, by accept, reject or closing. The dialog is only hidden,
// so it can be run again with its fields as they were.
void CReportConfig::RunModal()
{
    // Modal to its owner's window only: the preview, a window of its own, stays usable.
    setWindowModality(Qt::WindowModal);
    show();
    if (m_cover)
        m_cover->Show(1);
    raise();
    activateWindow();
    QEventLoop loop;
    const auto ended = connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    // Without this test a dialog that did not become visible would wait for a finished signal that
    // might never come.
    if (isVisible())
        loop.exec();
    disconnect(ended);
    hide();
}

} // namespace lvrt
