/*
 * Carries the parts of a trend export that do not depend on what is read. Prepare builds a hidden
 * chart, the cover and the panes; BeginExport sets the state of one run; RunExport tests the
 * target folder and starts the worker behind the progress dialog. The worker never touches widgets
 * directly: progress and the final report are queued to the user-interface thread, while a picture
 * is a blocking call that returns its path. Each picture fills the one chart row and empties it
 * again, so rows have to be captured one after another.
 */
#include "views/kit/report/TrendExportFrame.h"

#include "chart/IChartform.h"
#include "chart/IWaveRow.h"
#include "chart/Plotsmith.h"
#include "base/TextConvert.h"
#include "compat/winmsg/WinMsg.h"
#include "report/word_report/Docwright.h"
#include "views/kit/report/ChartSnapshot.h"
#include "views/kit/report/Dialogs.h"
#include "views/kit/report/ExportProgress.h"
#include "views/kit/progress/ProgressRun.h"

#include <QDialog>
#include <QGroupBox>
#include <QMetaObject>
#include <QPushButton>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace tabulon {

namespace winmsg = compat::winmsg;

namespace {

// The position is the series number, so reordering the entries recolours existing series.
constexpr chart::COLORREF kSeriesColours[16] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFF00FF, 0x0080FF, 0xFFFF00,
                                                0x004080, 0x808080, 0xFF0080, 0xFF80FF, 0x00FFFF, 0x808000,
                                                0x008080, 0x800080, 0x8000FF, 0x80FF00};

} // namespace

chart::COLORREF TrendSeriesColour(int n)
{
    // The double modulo keeps the index within 0 to 15 for negative numbers too: 17 gives 1, and
    // -1 gives 15.
    return kSeriesColours[((n % 16) + 16) % 16];
}

std::wstring FixedFourText(double value, const wchar_t* unit)
{
    // Large enough for any double: the longest has 309 digits before the point, so about 315
    // characters with sign and decimals. 1.05 with the unit "%" becomes "1.0500%".
    char text[512];
    std::snprintf(text, sizeof text, "%.4lf", value);
    return QString::fromLatin1(text).toStdWString() + unit;
}

void TellTrendExport(const wchar_t* text)
{
    winmsg::MessageBox(nullptr, text, L"导出提示", winmsg::MB_OK | winmsg::MB_ICONINFORMATION);
}

QGroupBox* BuildTrendExportFrame(QDialog* dialog, const QString& objectName,
                                 const TrendExportFrameLayout& layout, std::function<void()> onExport)
{
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(QStringLiteral("导出趋势"));
    dialog->resize(1011, layout.height);
    auto* coverBox = new QGroupBox(QStringLiteral("封面信息"), dialog);
    coverBox->setGeometry(10, 5, 433, layout.coverHeight);
    auto* exportButton = new QPushButton(QStringLiteral("导出(&E)"), dialog);
    exportButton->setObjectName(QStringLiteral("1"));
    exportButton->setDefault(true);
    exportButton->setGeometry(780, layout.buttonsTop, 100, 24);
    auto* cancelButton = new QPushButton(QStringLiteral("取消(&C)"), dialog);
    cancelButton->setObjectName(QStringLiteral("2"));
    cancelButton->setGeometry(890, layout.buttonsTop, 100, 24);
    // The dialog is the connection's context, so the stored callback is dropped with the dialog
    // and cannot run after it.
    QObject::connect(exportButton, &QPushButton::clicked, dialog, [run = std::move(onExport)]() { run(); });
    QObject::connect(cancelButton, &QPushButton::clicked, dialog, &QDialog::reject);
    return coverBox;
}

chart::IWaveRow* CreateHiddenTrendChart(QWidget* parent, chart::IChartform*& chart,
                                        const std::function<void(chart::IChartform*)>& styleChart,
                                        const std::function<void(chart::IWaveRow*)>& styleRow)
{
    // The chart goes out through the reference and belongs to the caller, who frees it with
    // DeleteChartform. It can be set while the returned row is null.
    chart = CreateChartform();
    if (!chart)
        return nullptr;
    QWidget* window = chart->Create(parent, 0, L"", 1);
    chart->SetXLabelFormat(1);
    if (styleChart)
        styleChart(chart);
    else
        chart->SetBackColor(0);
    // The row is made inside the chart's window, so the chart has to be created first.
    chart::IWaveRow* row = chart::ToWaveRow(CreateChartRow(L"", window, 0, L"", 0.0, 0));
    if (row) {
        if (styleRow)
            styleRow(row);
        row->ShowLegend(1);
        chart->AddRow(row);
    }
    // The chart is only ever painted into the pictures.
    if (window)
        window->hide();
    return row;
}

void ShowTrendExportCover(IReportBase* cover, QWidget* parent, QPoint at)
{
    // A cover that already has a window is left alone, so opening the dialog again neither makes a
    // second one nor moves it.
    if (!cover || cover->GetHwnd())
        return;
    if (QWidget* window = cover->Create(parent)) {
        window->move(at);
        window->show();
    }
}

std::wstring AskTrendExportPath(bool ready, const std::function<uint32_t()>& frameCount,
                                const std::function<int()>& selected)
{
    if (!TestInstallWord()) {
        winmsg::MessageBox(nullptr, L"建立word应用程序错误,请确认已安装Word产品!", L"提示",
                           winmsg::MB_OK | winmsg::MB_ICONINFORMATION);
        return {};
    }
    // Checked before the callbacks are called, because they may use the very objects that ready
    // vouches for.
    if (!ready) {
        TellTrendExport(L"导出报表功能异常，请联系开发商！");
        return {};
    }
    if (frameCount() == 0) {
        TellTrendExport(L"数据文件中没有数据！");
        return {};
    }
    if (selected() == 0) {
        TellTrendExport(L"请选择需要导出的趋势项！");
        return {};
    }
    return AskSavePath(L"趋势报表 (*.docx)", L"docx", L"TrendReportFile");
}

std::wstring CaptureTrendSeries(chart::IChartform* chart, chart::IWaveRow* row, ChartSnapshot& pictures,
                                const std::vector<TrendSeries>& series)
{
    // Only channels that were really added are remembered, so the cleanup below removes exactly
    // those.
    std::vector<int> handles;
    for (const TrendSeries& s : series) {
        const int handle = row->AddChannel(L"", s.colour, 0.0, -1.0);
        if (handle < 0)
            continue;
        handles.push_back(handle);
        // Points are stored as (x, y), but AddSample takes the value first and the time second.
        for (const auto& [x, y] : *s.points)
            row->AddSample(handle, y, x, true, false);
        row->SetChannelName(handle, s.name.c_str());
    }
    // One value range for the whole row, over every series' points: fitting each series in turn left the
    // range of the last one, and the others' curves outside the picture while the legend named them.
    row->UpdateScale();
    chart->Redraw();
    const std::wstring picture = pictures.Capture();
    // The row is shared by all pictures. Without this cleanup the next picture would also show
    // these curves and their legend names, so it has to follow the capture.
    row->ClearAllData();
    for (const int handle : handles)
        row->RemoveChannel(handle);
    return picture;
}

bool RunTrendExportWorker(CExportProgress* progress, std::function<void()> work, std::function<void()> cancel,
                          const std::wstring& path)
{
    // The work reports to the dialog itself and its last report finishes it; the run joins the worker once
    // the dialog has closed, answering a box the worker still asks.
    views::ProgressRun run(*progress);
    // The path is captured by value, so the open button does not depend on the caller's string.
    progress->SetActions({}, std::move(cancel), [path]() { winmsg::OpenDocument(path); });
    // work is captured by reference; as a parameter it outlives run, which is declared inside the
    // function. The true returned here says nothing about the export, whose result the work
    // reports itself.
    const views::ProgressOutcome outcome = run.Exec([&work](const views::ProgressWorker&) {
        work();
        return true;
    });
    // False when the dialog was destroyed during the run or closed in any way but accepting it.
    // This is not the export's outcome, which LastOutcome gives.
    return !outcome.dialogGone && outcome.dialogResult == QDialog::Accepted;
}

std::wstring MissingTargetFolder(const std::wstring& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    // A bare file name has no folder part and counts as not missing. With the error code the test
    // does not throw; a folder that cannot be examined is reported as missing.
    if (folder.empty() || std::filesystem::is_directory(folder, error))
        return {};
    return folder.wstring();
}

std::wstring TargetFolderRefusal(const std::wstring& path)
{
    // The missing folder is handled first, so that it gets its own message and the probe runs only
    // in a folder that was found.
    const std::wstring missing = MissingTargetFolder(path);
    if (!missing.empty())
        return L"报表无法保存, 文件夹不存在: " + missing;
    const std::wstring folder = std::filesystem::path(path).parent_path().wstring();
    if (folder.empty())
        return {};
    // A file of our own, made and removed at once, tells whether the folder takes a new file at all: the
    // permission bits alone do not say it for every user or file system.
    std::string probe =
        Utility::wstringToString(folder, Utility::lenientConversion) + "/.trend-report-XXXXXX";
    // mkstemp replaces the six X characters in place with a unique name, hence the writable
    // buffer. The file is created under that name, so no existing file is opened or overwritten,
    // and unlink below uses the changed name.
    const int fd = ::mkstemp(probe.data());
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.c_str());
        return {};
    }
    // Saved at once, since later calls such as string allocations may change errno.
    const int error = errno;
    std::wstring reason;
    switch (error) {
    case EACCES:
    case EPERM:
        reason = L"没有写入权限";
        break;
    case EROFS:
        reason = L"文件系统为只读";
        break;
    case ENOSPC:
        reason = L"磁盘空间已满";
        break;
    case EDQUOT:
        reason = L"超出磁盘配额";
        break;
    default:
        // Other errors show their number: error 5 reads "系统错误5".
        reason = L"系统错误" + std::to_wstring(error);
    }
    return L"报表无法保存, " + reason + L": " + folder;
}

bool CTrendExportDlgBase::RunExport(std::function<void()> work, std::function<void()> cancel)
{
    const std::wstring refusal = TargetFolderRefusal(m_outputPath);
    if (!refusal.empty()) {
        // Refused before the data pass, as a save dialog would refuse it: nothing is read, and the document
        // engine is never asked to save where it cannot.
        const QString text = QString::fromStdWString(refusal);
        CExportProgress* progress = m_progress;
        // The replacement still runs on the worker behind the progress dialog, so a refusal ends
        // the same way as any other run: the outcome is set and the dialog told through a queued
        // call.
        work = [this, progress, text]() {
            m_outcome = Outcome::Failed;
            QMetaObject::invokeMethod(
                progress, [progress, text]() { progress->Failed(text); }, Qt::QueuedConnection);
        };
    }
    return RunTrendExportWorker(m_progress, std::move(work), std::move(cancel), m_outputPath);
}

void CTrendExportDlgBase::PostProgressReset(int total) const
{
    // The lambda takes copies because the worker goes on at once and the call runs later on the
    // dialog's thread.
    CExportProgress* progress = m_progress;
    QMetaObject::invokeMethod(
        progress, [progress, total]() { progress->Reset(total); }, Qt::QueuedConnection);
}

void CTrendExportDlgBase::PostProgressStep() const
{
    CExportProgress* progress = m_progress;
    QMetaObject::invokeMethod(
        progress, [progress]() { progress->Step(); }, Qt::QueuedConnection);
}

std::wstring CTrendExportDlgBase::CaptureOnUiThread(const std::function<std::wstring()>& capture)
{
    // The blocking connection makes it sound to fill a local by reference. It must not be called
    // from the user-interface thread: that thread would wait for itself forever.
    std::wstring picture;
    QMetaObject::invokeMethod(
        this, [&]() { picture = capture(); }, Qt::BlockingQueuedConnection);
    return picture;
}

TrendExportOutcome FinishTrendExport(CExportProgress* progress, bool collected, bool written, bool cancelled,
                                     const std::wstring& path)
{
    // Queued like the progress steps and to the same receiver, so the closing report arrives after
    // every step already posted.
    const auto post = [progress](auto call) {
        QMetaObject::invokeMethod(progress, call, Qt::QueuedConnection);
    };
    // Cancelling counts only while there is no document: collected, written and cancelled all true
    // still ends as Written, because the file exists.
    if (!collected || (!written && cancelled)) {
        post([progress]() { progress->Close(); });
        return TrendExportOutcome::Cancelled;
    }
    if (!written) {
        // Nothing to open: the dialog names what was not written and offers only to close, so a failed
        // report never looks like a finished one.
        const QString failed = QStringLiteral("报表未生成：%1").arg(QString::fromStdWString(path));
        post([progress, failed]() { progress->Failed(failed); });
        return TrendExportOutcome::Failed;
    }
    post([progress]() { progress->Finished(); });
    return TrendExportOutcome::Written;
}

CTrendExportDlgBase::CTrendExportDlgBase(QWidget* parent, const QString& objectName,
                                         const TrendExportFrameLayout& layout)
    : QDialog(parent), m_cover(GetDlgObjInterface()), m_coverAt(layout.coverAt)
{
    // OnExport is virtual and not yet available in the derived dialog here; the lambda calls it
    // only on a click, after construction.
    m_coverBox = BuildTrendExportFrame(this, objectName, layout, [this]() { OnExport(); });
    m_progress = new CExportProgress(this);
}

CTrendExportDlgBase::~CTrendExportDlgBase()
{
    // The pictures were begun on this chart, so they end before it is deleted.
    m_pictures.End();
    if (m_chart)
        DeleteChartform(m_chart);
    // The cover's window is a child of this dialog: released before the dialog's children go.
    m_cover.reset();
}

void CTrendExportDlgBase::Prepare()
{
    // Runs on every opening, so each step has to bear repetition: the chart is made once and the
    // cover is shown once.
    CreateTrendChart();
    ShowTrendExportCover(m_cover.get(), this, m_coverAt);
    CreatePanes();
}

void CTrendExportDlgBase::CreateTrendChart()
{
    // A chart made earlier is kept along with its row, and m_row stays valid for as long as
    // m_chart does.
    if (m_chart)
        return;
    m_row = CreateHiddenTrendChart(this, m_chart);
}

// Needs an existing chart, so callers check that first. Everything here is set before the worker
// starts, which then reads the frame interval and the cover texts without touching a widget.
void CTrendExportDlgBase::BeginExport(const std::wstring& path, double secondsPerFrame, double span)
{
    m_outputPath = path;
    m_outcome = Outcome::None;
    m_cancel = false;
    m_secondsPerFrame = secondsPerFrame;
    m_chart->SetXRange(0, span);
    m_pictures.Begin(m_chart);
    // Kept as a copy, so the name can still be asked for after the pictures have ended. Folder is
    // read after Begin, which starts the new folder.
    m_lastPictureFolder = m_pictures.Folder();
    if (m_cover)
        m_cover->GetInfo(&m_coverInfo);
}

int CTrendExportDlgBase::exec()
{
    // The chart, cover and panes must exist before the modal loop starts. Showing the dialog
    // without exec needs a call to Prepare first.
    Prepare();
    return QDialog::exec();
}

} // namespace tabulon
