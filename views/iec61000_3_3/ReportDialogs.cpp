/*
 * Takes a flicker test's results from unit choice to Word documents on disk. CSummaryChannelDlg
 * keeps the texts and selection and passes the selection to CSummaryPreView, which pulls the texts
 * back through its owner reference while it generates one report per selected unit. An export
 * regenerates those reports, turns each into an ExportEntry and gives the list to CExportDlg,
 * whose worker thread saves the files and reports back through queued calls. SetTestData has to
 * run before a preview or export, because until then the unit boxes are disabled and nothing can
 * be selected.
 */
#include "views/iec61000_3_3/ReportDialogs.h"

#include "app/sdk/IDevice.h"
#include "base/ProgramFolder.h"
#include "compat/ui/docpreview/CFramerControl.h"
#include "compat/winmsg/WinMsg.h"
#include "report/cover_info/IReportBase.h"
#include "report/word_report/Docwright.h"
#include "views/kit/harmonic/Dialogs.h"
#include "views/iec61000_3_3/FlickerPanes.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>

#include <ctime>

namespace glimmer33 {

namespace wm = compat::winmsg;

namespace {

// The control numbers have gaps, so they are tabled by index instead of computed from a base; they
// become the Qt object names of the controls.
constexpr int kThumbIds[7] = {8028, 8029, 8030, 8031, 8032, 8039, 8040};
constexpr int kUnitBoxIds[7] = {9050, 9051, 9052, 9053, 9054, 9055, 9070};
constexpr int kFlagBoxIds[6] = {9132, 9137, 9138, 9139, 9140, 9141};
const char* const kUnitNames[7] = {"单元一", "单元二", "单元三", "单元四", "单元五", "单元六", "单元七"};
const char* const kFlagNames[6] = {"报告视图", "DMAX", "DT", "DC", "CPF", "IFS"};

void Say(const wchar_t* text, const wchar_t* caption, wm::UINT icon = wm::MB_ICONWARNING)
{
    wm::MessageBox(nullptr, text, caption, wm::MB_OK | icon);
}

// Returns true when the caller has to stop; the user has then already been told, so callers just
// return.
bool WordMissing()
{
    if (TestInstallWord())
        return false;
    Say(L"建立word应用程序错误,请确认已安装Word产品!", L"提示", wm::MB_ICONINFORMATION);
    return true;
}

// The window needs its final size first, since the position is derived from it: a 420 x 130 dialog
// on a 1920 x 1080 screen goes to (750, 475). Without a primary screen the window stays where it
// is.
void CentreOnScreen(QWidget* window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        window->move((area.width() - window->width()) / 2, (area.height() - window->height()) / 2);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------

CCreateSummaryPross::CCreateSummaryPross(QWidget* parent) : QDialog(parent), m_bar(new QProgressBar(this))
{
    setObjectName(QStringLiteral("9017"));
    setWindowTitle(QStringLiteral("生成报表"));
    resize(360, 90);
    auto* text = new QLabel(QStringLiteral("正在生成报表"), this);
    text->setGeometry(15, 10, 330, 22);
    m_bar->setObjectName(QStringLiteral("9560"));
    m_bar->setGeometry(15, 40, 330, 22);
    // Only a starting range: GeneratePreviews sets its own from the number of selected units
    // before it shows the bar.
    m_bar->setRange(0, 4);
    m_bar->setValue(0);
}

// Ignoring the event keeps the bar up while reports are generated; GeneratePreviews takes it down
// with hide(), which sends no close event.
void CCreateSummaryPross::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

// ---------------------------------------------------------------------------------------------------

CExportDlg::CExportDlg(QWidget* parent)
    : QDialog(parent), m_text(new QLabel(QStringLiteral("正在导出测试报告"), this)),
      m_bar(new QProgressBar(this)), m_cancel(new QPushButton(QStringLiteral("取消"), this)),
      m_open(new QPushButton(QStringLiteral("打开文件"), this))
{
    setObjectName(QStringLiteral("9014"));
    setWindowTitle(QStringLiteral("导出测试报告"));
    resize(420, 130);
    m_text->setObjectName(QStringLiteral("9158"));
    m_text->setGeometry(15, 10, 390, 40);
    m_text->setWordWrap(true);
    m_bar->setObjectName(QStringLiteral("9577"));
    m_bar->setGeometry(15, 55, 390, 22);
    m_cancel->setObjectName(QStringLiteral("2"));
    m_cancel->setGeometry(305, 90, 100, 28);
    m_open->setObjectName(QStringLiteral("9098"));
    m_open->setGeometry(195, 90, 100, 28);
    m_cancel->hide();
    m_open->hide();
    // accept() only hides the dialog; the preview keeps the object and uses it again for the next
    // export.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::accept);
    CentreOnScreen(this);
}

// Destroying a std::thread that is still joinable ends the program, and the worker uses this
// object until Job returns, so the destructor waits for it.
CExportDlg::~CExportDlg()
{
    if (m_thread.joinable())
        m_thread.join();
}

// The unit number is part of the name, so units that share a report name still get separate files:
// folder "/out/", name "A" and unit 2 give "/out/A_Element_3.docx". The folder has to end in a
// separator, as none is added.
std::string CExportDlg::TargetName(const std::string& folder, const std::wstring& name, int unit)
{
    return folder + QString::fromStdWString(name).toStdString() + "_Element_" + std::to_string(unit + 1) +
           ".docx";
}

// Brings a reused dialog back to its opening state. Does nothing during an export, whose progress
// and texts must stay.
void CExportDlg::ResetProgress()
{
    if (m_running)
        return;
    m_cancel->hide();
    m_cancel->setText(QStringLiteral("取消"));
    m_text->setText(QStringLiteral("正在导出测试报告"));
    m_bar->setValue(0);
    repaint();
}

// Runs on the window thread. All members the worker reads are set before the thread starts, and
// m_running blocks a second start until JobEnded clears it.
bool CExportDlg::StartExport(std::vector<ExportEntry> entries, int viewSteps)
{
    if (m_running)
        return false;
    // Assigning to a std::thread that is still joinable would end the program, so an earlier
    // worker is joined first.
    if (m_thread.joinable())
        m_thread.join();
    m_viewSteps = viewSteps;
    // Each unit counts one step for opening, one for saving and viewSteps between them: three
    // units with four views make 3 * (2 + 4) = 18. Only an empty list gives 0.
    const int steps = static_cast<int>(entries.size()) * (2 + viewSteps);
    if (steps == 0) {
        Say(L"没有需要导出的视图", L"错误");
        return false;
    }
    m_bar->setRange(0, steps);
    m_bar->setValue(0);
    m_written.clear();
    m_failed.clear();
    m_running = true;
    // The list is moved into the thread, so the worker owns its entries and shares none of them
    // with the window thread; the lambda is mutable so that it can move them on to Job.
    m_thread = std::thread([this, entries = std::move(entries)]() mutable { Job(std::move(entries)); });
    return true;
}

// The worker's body. One unit's failure does not stop the others: results are gathered in local
// lists and handed over in a single call at the end.
void CExportDlg::Job(std::vector<ExportEntry> entries)
{
    // Only posts to the dialog: its controls belong to the window thread.
    int c = 0;
    // The position is captured by value, because c has usually moved on by the time the window
    // thread runs the queued call.
    auto post = [this](int position) {
        QMetaObject::invokeMethod(
            this, [this, position] { m_bar->setValue(position); }, Qt::QueuedConnection);
    };
    std::vector<std::string> written;
    std::vector<int> failed;
    for (const ExportEntry& entry : entries) {
        report::IReport* report = nullptr;
        // A blank entry starts from a new document and ignores its backup. An entry with neither
        // leaves report null and is counted as failed below.
        if (entry.blank)
            report = CreateReportObj(std::wstring());
        else if (!entry.backup.empty())
            report = CreateReportObj(QString::fromStdString(entry.backup).toStdWString());
        if (report == nullptr) {
            failed.push_back(entry.unit);
            // A failed unit still moves the bar by its full share, so the bar reaches its maximum
            // whatever fails.
            c += 2 + m_viewSteps;
            post(c);
            continue;
        }
        post(++c);
        // The views are already inside the backup document; these steps only move the bar.
        for (int k = 0; k < m_viewSteps; ++k)
            post(++c);
        // The old file has to go before saving: the isFile() check below is the only test of
        // success, and a file left from an earlier export would pass it.
        QFile::remove(QString::fromStdString(entry.target));
        report->SaveAsDocument(QString::fromStdString(entry.target).toStdWString());
        DestroyReportObj(report);
        if (QFileInfo(QString::fromStdString(entry.target)).isFile())
            written.push_back(entry.target);
        else
            failed.push_back(entry.unit);
        post(++c);
    }
    // Queued after all the progress posts to the same object, so JobEnded runs once the last bar
    // position has been set.
    QMetaObject::invokeMethod(
        this, [this, written = std::move(written), failed = std::move(failed)] { JobEnded(written, failed); },
        Qt::QueuedConnection);
}

// Runs on the window thread as the worker's last call. The worker has nothing left to do but
// return, so the join is short.
void CExportDlg::JobEnded(std::vector<std::string> written, std::vector<int> failed)
{
    if (m_thread.joinable())
        m_thread.join();
    m_running = false;
    m_written = std::move(written);
    m_failed = std::move(failed);
    if (m_failed.empty()) {
        m_text->setText(QStringLiteral("        导出完成"));
    } else {
        QString units;
        // Units are numbered from 1 for the user: failed units 0 and 2 read "单元1、单元3".
        for (int unit : m_failed)
            units +=
                (units.isEmpty() ? QString() : QStringLiteral("、")) + QStringLiteral("单元%1").arg(unit + 1);
        m_text->setText(QStringLiteral("以下单元的报表未能导出：%1").arg(units));
    }
    m_cancel->setText(QStringLiteral("确定"));
    m_cancel->show();
    emit exportEnded();
}

// QDialog's close handling calls reject() and ignores the close event if the dialog is still
// visible afterwards, so this one check covers both Escape and the window's close button.
void CExportDlg::reject()
{
    if (!m_running)
        QDialog::reject();
}

int CExportDlg::Position() const
{
    return m_bar->value();
}

int CExportDlg::Maximum() const
{
    return m_bar->maximum();
}

QString CExportDlg::Text() const
{
    return m_text->text();
}

// ---------------------------------------------------------------------------------------------------

CSummaryPreView::CSummaryPreView(CSummaryChannelDlg& owner)
    : QDialog(nullptr), m_owner(owner), m_exportButton(new QPushButton(QStringLiteral("导出"), this)),
      m_cancelButton(new QPushButton(QStringLiteral("取消"), this))
{
    setObjectName(QStringLiteral("9023"));
    setWindowTitle(QStringLiteral("报表预览"));
    resize(1027, 768);
    m_exportButton->setObjectName(QStringLiteral("1"));
    m_exportButton->resize(100, 28);
    m_cancelButton->setObjectName(QStringLiteral("2"));
    m_cancelButton->resize(100, 28);
    // Goes through the owner's Export, so the Word, selection, logo and folder questions are asked
    // here as well.
    connect(m_exportButton, &QPushButton::clicked, this, [this] {
        m_owner.Export();
        hide();
    });
    connect(m_cancelButton, &QPushButton::clicked, this, &QWidget::hide);
    QPixmap picture(QString::fromStdString(
        Utility::JoinPath(Utility::GetProgramFolder(), "skin/misc/SummayPreview.png")));
    // All seven framers exist from the start, so the other methods can index them freely; their
    // windows are made later in GeneratePreviews, and until then GetSafeHwnd() has to be tested.
    for (int k = 0; k < 7; ++k) {
        m_framers[static_cast<size_t>(k)] = std::make_unique<compat::ui::CFramerControl>();
        auto* thumb = new overtonia::CPictureCtrl(this);
        thumb->setObjectName(QString::number(kThumbIds[k]));
        thumb->setGeometry(8, 8 + k * 96, 84, 88);
        thumb->SetPicture(picture);
        thumb->installEventFilter(this);
        m_thumbs[static_cast<size_t>(k)] = thumb;
    }
    // Made without a parent, so no Qt parent deletes it and the destructor has to.
    m_progress = new CCreateSummaryPross(nullptr);
    UpdateThumbnails();
}

// The explicit delete matters although the export dialog is a Qt child: children are deleted in
// the QObject base destructor, which runs after m_reports has been destroyed, while the worker
// might still be reading.
CSummaryPreView::~CSummaryPreView()
{
    // The export reads the reports' backups: it ends before they go.
    delete m_export;
    m_export = nullptr;
    CloseDocuments();
    delete m_progress;
}

// The pointers are borrowed and read again at every generation, so they must stay valid until they
// are replaced. The flags point into the owner, so a later change of an option counts at the next
// generation.
void CSummaryPreView::SetTestData(const std::array<int, 7>& unitFlags, FlickerEvaluation* evaluation,
                                  CResultViewManager* views, IDevice* device, const ViewFlags* flags)
{
    (void)unitFlags;
    m_evaluation = evaluation;
    m_views = views;
    m_device = device;
    m_flags = flags;
}

void CSummaryPreView::SetSelectedUnits(const std::array<int, 7>& selected)
{
    m_selected = selected;
}

// The left 100 pixels belong to the thumbnails and the bottom to the buttons. In a 1027 x 768
// window with the button at y 725 this gives 927 x 723. A button not yet placed (y 0) gives a
// negative top, and height() - 45 is used instead. Layout therefore moves the buttons before it
// asks for this rectangle.
QRect CSummaryPreView::DocumentRect() const
{
    const int top = m_exportButton->y() - 2;
    return QRect(100, 0, width() - 100, top > 0 ? top : height() - 45);
}

// Works on the window thread, unit by unit. It is refused during an export because the worker
// reads the backup documents that generation would replace.
bool CSummaryPreView::GeneratePreviews()
{
    if (m_export && m_export->Running())
        return false;
    int count = 0;
    for (int u = 0; u < 7; ++u)
        count += m_selected[static_cast<size_t>(u)] ? 1 : 0;
    CentreOnScreen(m_progress);
    QProgressBar* bar = m_progress->Bar();
    // Every report advances the bar by eight steps, so that it ends full also when controls are reused.
    bar->setRange(0, 8 * count);
    bar->setValue(0);
    m_progress->show();
    Layout();
    const QRect rect = DocumentRect();
    bool ok = true;
    for (int u = 0; u < 7; ++u) {
        if (!m_selected[static_cast<size_t>(u)])
            continue;
        // Unit 0 is the initial current unit. When it is not selected, the first selected one
        // takes over: with units 2 and 3 selected m_current becomes 2, and the test for 0 then
        // keeps unit 3 from replacing it.
        if (!m_selected[0] && m_current == 0)
            m_current = u;
        compat::ui::CFramerControl& framer = *m_framers[static_cast<size_t>(u)];
        // A framer's window is created once and reused by later generations. If creation fails the
        // loop stops, but the code after it still runs, so the progress bar is hidden in that case
        // too.
        if (!framer.GetSafeHwnd() && !framer.Create(this, rect)) {
            Say(L"报表功能异常，请联系开发商！", L"预览失败");
            repaint();
            ok = false;
            break;
        }
        framer.ResetFrameOptions();
        ReportTexts texts;
        texts.eutName = m_owner.GetEutName(u);
        texts.reportName = m_owner.GetReportName(u);
        texts.description = m_owner.GetReportDescription(u);
        texts.cover = m_owner.GetCoverInfo();
        texts.deviceName = m_device ? m_device->GetName() : std::wstring();
        // Without flags all six views count as switched on. The callback advances the bar by one
        // step each time Generate calls it.
        if (m_evaluation)
            m_reports[static_cast<size_t>(u)].Generate(texts, *m_evaluation, u, m_views,
                                                       m_flags ? *m_flags : ViewFlags{1, 1, 1, 1, 1, 1},
                                                       [bar] { bar->setValue(bar->value() + 1); });
        const std::string& path = m_reports[static_cast<size_t>(u)].GetDocumentPath();
        // A unit without a document is skipped and ok stays true, so a true result does not prove
        // that every selected unit has a report.
        if (path.empty())
            continue;
        framer.CloseDocument();
        m_open[static_cast<size_t>(u)] = false;
        if (!compat::ui::ShowDocument(framer, this, QString::fromStdString(path),
                                      m_open[static_cast<size_t>(u)], false))
            CloseDocuments();
    }
    // The document windows lie on top of each other in the same rectangle, so only the current
    // unit's may be visible.
    for (int u = 0; u < 7; ++u)
        if (QWidget* window = m_framers[static_cast<size_t>(u)]->GetSafeHwnd())
            window->setVisible(u == m_current);
    if (m_framers[static_cast<size_t>(m_current)]->GetSafeHwnd())
        m_framers[static_cast<size_t>(m_current)]->ActivateDocument();
    m_progress->hide();
    Layout();
    return ok;
}

// The result of GeneratePreviews is not tested: a unit whose report is not done goes into the list
// with an empty backup, and the export names it as failed.
bool CSummaryPreView::ExportReports(const std::string& folder, const std::array<std::wstring, 7>& names)
{
    if (m_export && m_export->Running())
        return false;
    GeneratePreviews();
    if (!m_export)
        m_export = new CExportDlg(this);
    // Changing a window flag hides a Qt widget, so show() has to come after it.
    m_export->setWindowFlag(Qt::Window);
    m_export->ResetProgress();
    m_export->show();
    const ViewFlags flags = m_flags ? *m_flags : ViewFlags{1, 1, 1, 1, 1, 1};
    std::vector<ExportEntry> entries;
    for (int u = 0; u < 7; ++u) {
        if (!m_selected[static_cast<size_t>(u)])
            continue;
        ExportEntry entry;
        entry.unit = u;
        // A report whose generation failed is named at the end, never exported in its place.
        const FlickerReport& report = m_reports[static_cast<size_t>(u)];
        // With the report view switched off the unit gets an empty document, whether or not its
        // report was generated.
        entry.blank = flags[0] == 0;
        if (!entry.blank && report.Done())
            entry.backup = report.GetBackupPath();
        entry.target = CExportDlg::TargetName(folder, names[static_cast<size_t>(u)], u);
        entries.push_back(std::move(entry));
    }
    // The flags are 0 or 1, so the sum counts the views that are on: all four give 4, and each
    // unit then takes 6 steps. The last flag adds no step.
    return m_export->StartExport(std::move(entries), flags[1] + flags[2] + flags[3] + flags[4]);
}

// Closes each document before destroying its window. The framer objects stay, and GeneratePreviews
// makes a new window when it finds none.
void CSummaryPreView::CloseDocuments()
{
    for (size_t u = 0; u < 7; ++u)
        if (m_framers[u] && m_framers[u]->GetSafeHwnd()) {
            m_framers[u]->CloseDocument();
            m_framers[u]->DestroyWindow();
            m_open[u] = false;
        }
}

// k is a thumbnail's position among the selected units, not a unit number. With units 1, 3 and 6
// selected, k = 1 finds unit 3: n rises from -1 to 0 at unit 1 and to 1 at unit 3. A k beyond the
// selection changes nothing.
void CSummaryPreView::SelectUnit(int k)
{
    int unit = -1;
    for (int u = 0, n = -1; u < 7 && unit < 0; ++u)
        if (m_selected[static_cast<size_t>(u)] && ++n == k)
            unit = u;
    if (unit < 0)
        return;
    if (QWidget* window = m_framers[static_cast<size_t>(m_current)]->GetSafeHwnd())
        window->hide();
    m_current = unit;
    if (QWidget* window = m_framers[static_cast<size_t>(m_current)]->GetSafeHwnd()) {
        window->show();
        m_framers[static_cast<size_t>(m_current)]->ActivateDocument();
    }
    Layout();
    repaint();
}

// Thumbnails fill up from the top without gaps, so three selected units show the first three
// whatever their numbers; SelectUnit translates back.
void CSummaryPreView::UpdateThumbnails()
{
    int n = 0;
    for (int u = 0; u < 7; ++u)
        n += m_selected[static_cast<size_t>(u)] ? 1 : 0;
    for (int k = 0; k < 7; ++k)
        m_thumbs[static_cast<size_t>(k)]->setVisible(k < n);
}

// Centres the buttons at one and two thirds of the width: at 1027 pixels and a button width of 100
// their left edges are 292 and 634. The buttons move first because DocumentRect reads the export
// button's position.
void CSummaryPreView::Layout()
{
    const int cx = width();
    const int cy = height();
    const int top = cy - 15 - m_exportButton->height();
    m_exportButton->move(cx / 3 - m_exportButton->width() / 2, top);
    m_cancelButton->move(2 * cx / 3 - m_cancelButton->width() / 2, top);
    const QRect rect = DocumentRect();
    for (int u = 0; u < 7; ++u)
        if (m_selected[static_cast<size_t>(u)])
            if (QWidget* window = m_framers[static_cast<size_t>(u)]->GetSafeHwnd())
                window->setGeometry(rect);
}

void CSummaryPreView::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Layout();
}

// The thumbnails are plain picture controls, so their clicks are caught here. The old highlight is
// cleared before the new one is set, and returning true keeps the press from the thumbnail itself.
bool CSummaryPreView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress)
        for (int k = 0; k < 7; ++k)
            if (watched == m_thumbs[static_cast<size_t>(k)]) {
                for (overtonia::CPictureCtrl* thumb : m_thumbs)
                    thumb->SetSelected(false);
                m_thumbs[static_cast<size_t>(k)]->SetSelected(true);
                SelectUnit(k);
                return true;
            }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------

CSummaryChannelDlg::CSummaryChannelDlg(QWidget* parent)
    : QDialog(parent), m_cover(GetDlgObjInterface()), m_tabs(new QTabBar(this))
{
    setObjectName(QStringLiteral("9015"));
    setWindowTitle(QStringLiteral("报表选项"));
    resize(900, 600);
    // One time stamp serves all seven units, so their default report names are equal; the unit
    // suffix from TargetName keeps the files apart. If the local time cannot be read, the name
    // stays empty.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char stamp[32] = "";
    if (localtime_r(&now, &local) != nullptr)
        std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    for (size_t u = 0; u < 7; ++u) {
        m_eutNames[u] = L"测试设备";
        m_reportNames[u] = QString::fromLatin1(stamp).toStdWString();
        m_descriptions[u] = L"IEC61000-3-3闪变测试分析报告";
    }
    // The left part holds the cover dialog.
    m_tabs->setObjectName(QStringLiteral("9150"));
    m_tabs->setGeometry(490, 10, 400, 28);
    const char* const labels[3] = {"受试设备：", "报告名称：", "报告描述："};
    const int editIds[3] = {9097, 9098, 9099};
    for (int k = 0; k < 3; ++k) {
        auto* label = new QLabel(QString::fromUtf8(labels[k]), this);
        label->setObjectName(QString::number(9160 + k));
        label->setGeometry(495, 50 + k * 36, 90, 26);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::number(editIds[k]));
        edit->setGeometry(590, 50 + k * 36, 295, 26);
        m_edits[static_cast<size_t>(k)] = edit;
        // Typing is stored at once for the current unit, so changing tabs loses nothing. m_loading
        // keeps LoadTexts from writing back the texts it is just filling in.
        connect(edit, &QLineEdit::textChanged, this, [this, k](const QString& text) {
            if (m_loading)
                return;
            auto& texts = k == 0 ? m_eutNames : k == 1 ? m_reportNames : m_descriptions;
            texts[static_cast<size_t>(m_current)] = text.toStdWString();
        });
    }
    auto* units = new QGroupBox(QStringLiteral("单元选择"), this);
    units->setGeometry(490, 170, 400, 110);
    for (int u = 0; u < 7; ++u) {
        auto* box = new QCheckBox(QString::fromUtf8(kUnitNames[u]), units);
        box->setObjectName(QString::number(kUnitBoxIds[u]));
        // Four boxes per row: u = 5 is column 1, row 1, at (110, 64).
        box->setGeometry(15 + (u % 4) * 95, 28 + (u / 4) * 36, 90, 24);
        // Stays disabled until SetTestData finds that the unit took part in the test.
        box->setEnabled(false);
        m_unitBoxes[static_cast<size_t>(u)] = box;
    }
    // The view-export options stay hidden: every report carries every view.
    auto* flags = new QGroupBox(QStringLiteral("导出视图选项"), this);
    flags->setGeometry(490, 290, 400, 80);
    for (int k = 0; k < 6; ++k) {
        auto* box = new QCheckBox(QString::fromUtf8(kFlagNames[k]), flags);
        box->setObjectName(QString::number(kFlagBoxIds[k]));
        box->setGeometry(15 + (k % 3) * 125, 24 + (k / 3) * 26, 120, 24);
        box->setChecked(true);
        // Connected after setChecked(true), so building the dialog does not touch m_flags, which
        // already starts with all ones.
        connect(box, &QCheckBox::toggled, this,
                [this, k](bool on) { m_flags[static_cast<size_t>(k)] = on ? 1 : 0; });
        m_flagBoxes[static_cast<size_t>(k)] = box;
    }
    flags->hide();
    // Hidden like the view options: store and reload the current unit's three texts.
    auto* store = new QPushButton(QStringLiteral("确定"), this);
    store->setObjectName(QStringLiteral("9133"));
    store->hide();
    connect(store, &QPushButton::clicked, this, [this] {
        const size_t u = static_cast<size_t>(m_current);
        m_eutNames[u] = m_edits[0]->text().toStdWString();
        m_reportNames[u] = m_edits[1]->text().toStdWString();
        m_descriptions[u] = m_edits[2]->text().toStdWString();
    });
    auto* reload = new QPushButton(QStringLiteral("取消"), this);
    reload->setObjectName(QStringLiteral("9134"));
    reload->hide();
    connect(reload, &QPushButton::clicked, this, [this] { LoadTexts(); });
    auto* preview = new QPushButton(QStringLiteral("预览报表"), this);
    preview->setObjectName(QStringLiteral("1"));
    preview->setGeometry(590, 555, 110, 30);
    auto* exportButton = new QPushButton(QStringLiteral("导出报表"), this);
    exportButton->setObjectName(QStringLiteral("9146"));
    exportButton->setGeometry(720, 555, 110, 30);
    connect(preview, &QPushButton::clicked, this, [this] { Preview(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { Export(); });
    // Tabs exist only for tested units, so the tab index has to be translated. With no tab left Qt
    // reports -1, which TabUnit maps to unit 0.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) {
        m_current = TabUnit(tab);
        LoadTexts();
    });
    m_preview = std::make_unique<CSummaryPreView>(*this);
    if (m_cover)
        if (QWidget* window = m_cover->Create(this)) {
            window->move(10, 10);
            m_cover->Show(5);
        }
}

// The preview goes first: its destructor waits for a running export, and it holds a reference to
// this dialog and a pointer to m_flags.
CSummaryChannelDlg::~CSummaryChannelDlg()
{
    m_preview.reset();
    if (m_cover)
        m_cover->Release();
}

// Starts over for a new test: one tab per unit whose flag is exactly 1, and all boxes unchecked so
// that the user chooses again. The texts entered earlier are kept.
void CSummaryChannelDlg::SetTestData(const std::array<int, 7>& unitFlags, FlickerEvaluation* evaluation,
                                     CResultViewManager* views, IDevice* device)
{
    m_unitFlags = unitFlags;
    m_loading = true;
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    for (int u = 0; u < 7; ++u) {
        const bool took = unitFlags[static_cast<size_t>(u)] == 1;
        if (took)
            m_tabs->addTab(QStringLiteral("单元%1").arg(u + 1));
        m_unitBoxes[static_cast<size_t>(u)]->setEnabled(took);
        m_unitBoxes[static_cast<size_t>(u)]->setChecked(false);
    }
    m_loading = false;
    // The first tab added is already current, so this call may emit no signal; the unit and its
    // texts are therefore set directly below.
    m_tabs->setCurrentIndex(0);
    m_current = TabUnit(0);
    LoadTexts();
    m_preview->SetTestData(unitFlags, evaluation, views, device, &m_flags);
}

// Finds the tab-th tested unit: with units 0 and 2 tested, tab 1 is unit 2. Tab -1 or one past the
// end matches nothing and gives 0, which is still a valid index.
int CSummaryChannelDlg::TabUnit(int tab) const
{
    for (int u = 0, n = -1; u < 7; ++u)
        if (m_unitFlags[static_cast<size_t>(u)] == 1 && ++n == tab)
            return u;
    return 0;
}

void CSummaryChannelDlg::LoadTexts()
{
    m_loading = true;
    m_edits[0]->setText(QString::fromStdWString(m_eutNames[static_cast<size_t>(m_current)]));
    m_edits[1]->setText(QString::fromStdWString(m_reportNames[static_cast<size_t>(m_current)]));
    m_edits[2]->setText(QString::fromStdWString(m_descriptions[static_cast<size_t>(m_current)]));
    m_loading = false;
}

// Empty for a number outside 0..6 and for a unit that took no part in the test; the two getters
// below follow the same rule.
std::wstring CSummaryChannelDlg::GetEutName(int unit) const
{
    return unit >= 0 && unit < 7 && m_unitFlags[static_cast<size_t>(unit)] == 1
               ? m_eutNames[static_cast<size_t>(unit)]
               : std::wstring();
}

std::wstring CSummaryChannelDlg::GetReportName(int unit) const
{
    return unit >= 0 && unit < 7 && m_unitFlags[static_cast<size_t>(unit)] == 1
               ? m_reportNames[static_cast<size_t>(unit)]
               : std::wstring();
}

std::wstring CSummaryChannelDlg::GetReportDescription(int unit) const
{
    return unit >= 0 && unit < 7 && m_unitFlags[static_cast<size_t>(unit)] == 1
               ? m_descriptions[static_cast<size_t>(unit)]
               : std::wstring();
}

// Reads the cover dialog anew at each call, so edits made since the last call are included.
// Without a cover dialog the stored m_coverInfo is returned as it is.
ReportCoverInfo CSummaryChannelDlg::GetCoverInfo()
{
    if (m_cover)
        m_cover->GetInfo(&m_coverInfo);
    return m_coverInfo;
}

// Also hands the selection to the preview, even an empty one, so GeneratePreviews and
// ExportReports work on the boxes as they were at this call.
bool CSummaryChannelDlg::CheckSelectedUnits()
{
    std::array<int, 7> selected{};
    int n = 0;
    for (size_t u = 0; u < 7; ++u) {
        selected[u] = m_unitBoxes[u]->isEnabled() && m_unitBoxes[u]->isChecked() ? 1 : 0;
        n += selected[u];
    }
    m_preview->SetSelectedUnits(selected);
    m_preview->UpdateThumbnails();
    if (n > 0)
        return true;
    Say(L"请选择导出报表的单元", L"错误");
    return false;
}

// The documents are generated before the window is shown; setting the geometry afterwards lays
// them out again through resizeEvent if the size changes.
void CSummaryChannelDlg::Preview()
{
    if (WordMissing() || !CheckSelectedUnits())
        return;
    m_preview->GeneratePreviews();
    m_preview->setGeometry(0, 0, 1027, 768);
    m_preview->show();
}

// Asks everything that can stop the export before any report is generated, which is the slow part.
// Both this dialog's button and the preview's lead here.
void CSummaryChannelDlg::Export()
{
    if (WordMissing() || !CheckSelectedUnits())
        return;
    const ReportCoverInfo cover = GetCoverInfo();
    // A missing logo file is only a question: the export goes on unless the user answers no.
    if (!QFileInfo(QString::fromStdWString(cover.logoPath)).isFile() &&
        wm::MessageBox(nullptr, L"Logo图片路径无效，是否继续生成报表？", L"提示",
                       wm::MB_YESNO | wm::MB_ICONQUESTION) == wm::IDNO)
        return;
    wm::FileQuestion question;
    question.kind = wm::FileQuestionKind::Folder;
    question.caption = L"选择文件夹";
    question.name = L"选择文件夹";
    const std::vector<std::wstring> chosen = wm::AskFiles(question);
    // No folder chosen ends the export without a message.
    if (chosen.empty() || chosen.front().empty())
        return;
    const QString folder = QString::fromStdWString(chosen.front());
    if (!QFileInfo(folder).isDir()) {
        Say(L"文件夹不存在", L"错误");
        return;
    }
    // The slash is added because TargetName joins folder and name directly.
    m_preview->ExportReports(QDir(folder).absolutePath().toStdString() + "/", m_reportNames);
}

} // namespace glimmer33
