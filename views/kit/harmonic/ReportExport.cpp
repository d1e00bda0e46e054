/*
 * Drives the harmonic report from the choice of its content to the export. The dialog keeps the
 * ticked views in m_exportMap and the ticked units in m_unitTicks, PrepareSummaries has the
 * summary documents written by a job behind a wait dialog, and RunExport turns both selections
 * into the lists the progress dialog receives. The preview holds a reference to the dialog, shows
 * its summaries and exports through it. Two numberings run side by side: the channel, a slot of
 * the seven unit flags, and the unit, an index among the enabled channels by which summaries and
 * preview pictures are found.
 */
#include "views/kit/harmonic/ReportExport.h"

#include "base/ProgramFolder.h"
#include "compat/ui/docpreview/CFramerControl.h"
#include "compat/winmsg/WinMsg.h"
#include "report/cover_info/IReportBase.h"
#include "report/word_report/Docwright.h"
#include "views/kit/harmonic/BaseChart.h"
#include "views/kit/harmonic/Dialogs.h"
#include "views/kit/harmonic/ExportProgress.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QPainter>
#include <QPushButton>

#include <ctime>

namespace overtonia {

namespace wm = compat::winmsg;

namespace {

// Entry k here belongs with entry k of kViewNames and of CExportOption::kViewIds, so the three
// tables must be reordered together.
constexpr int kViewBoxIds[7] = {6179, 6180, 6181, 6182, 6183, 6184, 6185};
constexpr int kUnitBoxIds[7] = {6186, 6187, 6188, 6189, 6190, 6191, 6192};
// The ids jump from 8032 to 8039, so a picture's id has to come from this table and cannot be
// computed from its index.
constexpr int kPictureIds[7] = {8028, 8029, 8030, 8031, 8032, 8039, 8040};
const char* const kViewNames[7] = {"表格视图",   "平均值视图",     "谐波曲线视图",    "奇次谐波视图",
                                   "总谐波视图", "线性最大值视图", "归一化最大值视图"};

void Warn(const wchar_t* text, const wchar_t* caption, wm::UINT icon = wm::MB_ICONWARNING)
{
    wm::MessageBox(nullptr, text, caption, wm::MB_OK | icon);
}

// True means stop: the user has already been told, so callers just return.
bool WordMissing()
{
    if (TestInstallWord())
        return false;
    Warn(L"建立word应用程序错误,请确认已安装Word产品!", L"提示", wm::MB_ICONINFORMATION);
    return true;
}

std::wstring AskReportPath()
{
    wm::FileQuestion question;
    question.kind = wm::FileQuestionKind::SaveFile;
    question.filter = L"IEC谐波报表 (*.docx)";
    question.defaultSuffix = L"docx";
    const std::vector<std::wstring> chosen = wm::AskFiles(question);
    // An empty path stands for a question that was cancelled; callers test for it before they
    // export.
    return chosen.empty() ? std::wstring() : chosen.front();
}

QCheckBox* Box(QWidget* parent, int id, const QString& text, const QRect& rect)
{
    auto* box = new QCheckBox(text, parent);
    // The control id becomes the object name, by which the box can be found again; the parent owns
    // the box.
    box->setObjectName(QString::number(id));
    box->setGeometry(rect);
    return box;
}

} // namespace

std::string SummaryCacheFolder()
{
    const std::string folder = Utility::JoinPath(Utility::GetAppDataFolder(), "IEC61000/summary_cache/");
    QDir().mkpath(QString::fromStdString(folder));
    return folder;
}

CExportOption::CExportOption(QWidget* parent, SummaryFactory factory)
    : QDialog(parent), m_factory(std::move(factory)), m_cover(GetDlgObjInterface())
{
    // The stamp is taken once per dialog, so the summaries this dialog makes share one name part
    // and are overwritten by a later generation instead of piling up. Its fourteen digits and the
    // terminator fit the 32 bytes.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    m_stamp = stamp;

    setObjectName(QStringLiteral("6038"));
    setWindowTitle(QStringLiteral("报表选项"));
    // 618 x 367 dialog units of an 8-point font.
    resize(927, 596);
    auto* coverGroup = new QGroupBox(QStringLiteral("封面信息"), this);
    coverGroup->setGeometry(10, 5, 470, 580);
    auto* views = new QGroupBox(QStringLiteral("导出分析视图"), this);
    views->setGeometry(495, 5, 420, 200);
    for (int k = 0; k < 7; ++k) {
        m_viewBoxes[static_cast<size_t>(k)] = Box(views, kViewBoxIds[k], QString::fromUtf8(kViewNames[k]),
                                                  QRect(15 + (k % 2) * 200, 25 + (k / 2) * 32, 190, 24));
        // The handler hangs on clicked, which setChecked does not emit. Code can therefore set
        // boxes without running it, but must then update m_exportMap itself, as the handler of the
        // select-all box and exec do.
        connect(m_viewBoxes[static_cast<size_t>(k)], &QCheckBox::clicked, this, [this, k](bool on) {
            SelectView(kViewIds[k], on);
            // More than six entries means that all seven views are in the map. m_allViews is
            // created after this loop, which is fine because the handler runs only on a later
            // click.
            m_allViews->setChecked(m_exportMap.size() > 6);
        });
    }
    m_allViews = Box(views, 6201, QStringLiteral("全选"), QRect(215, 121, 190, 24));
    connect(m_allViews, &QCheckBox::clicked, this, [this](bool on) {
        for (int k = 0; k < 7; ++k) {
            m_viewBoxes[static_cast<size_t>(k)]->setChecked(on);
            SelectView(kViewIds[k], on);
        }
    });
    auto* units = new QGroupBox(QStringLiteral("导出单元"), this);
    units->setGeometry(495, 215, 420, 170);
    for (int k = 0; k < 7; ++k) {
        m_unitBoxes[static_cast<size_t>(k)] = Box(units, kUnitBoxIds[k], QStringLiteral("单元%1").arg(k + 1),
                                                  QRect(15 + (k % 4) * 100, 30 + (k / 4) * 40, 90, 24));
        // CountCheckedUnits also refreshes m_unitTicks, so a click on a unit box brings the stored
        // ticks up to date.
        connect(m_unitBoxes[static_cast<size_t>(k)], &QCheckBox::clicked, this,
                [this] { m_allUnits->setChecked(EnabledCount() == CountCheckedUnits()); });
    }
    m_allUnits = Box(units, 6202, QStringLiteral("全选"), QRect(15, 120, 90, 24));
    connect(m_allUnits, &QCheckBox::clicked, this, [this](bool on) {
        // Disabled boxes belong to channels the test does not use and must stay clear, or the
        // count of ticks would no longer match EnabledCount. The ticks themselves are read again
        // before an export.
        for (int k = 0; k < 7; ++k)
            if (m_unitBoxes[static_cast<size_t>(k)]->isEnabled())
                m_unitBoxes[static_cast<size_t>(k)]->setChecked(on);
    });
    auto* preview = new QPushButton(QStringLiteral("预览(&P)"), this);
    preview->setObjectName(QStringLiteral("6193"));
    preview->setDefault(true);
    preview->setGeometry(595, 555, 100, 28);
    auto* exportButton = new QPushButton(QStringLiteral("导出(&E)"), this);
    exportButton->setObjectName(QStringLiteral("6301"));
    exportButton->setGeometry(705, 555, 100, 28);
    auto* close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("2"));
    close->setGeometry(815, 555, 100, 28);
    connect(preview, &QPushButton::clicked, this, [this] { Preview(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { Export(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

CExportOption::~CExportOption()
{
    // The summaries' files go with their records; the cover's window is a child of this dialog.
    m_summaries.clear();
    if (m_cover)
        m_cover->Release();
}

void CExportOption::SetSources(const std::array<int32_t, 7>& unitFlags, CChartViewManager* manager,
                               size_t evaluated, std::string analysis)
{
    // The values are only stored here: the boxes follow the flags at the next exec, and a changed
    // analysis text is noticed by the next PrepareSummaries. The manager is a borrowed pointer.
    m_unitFlags = unitFlags;
    m_manager = manager;
    m_evaluated = evaluated;
    m_analysis = std::move(analysis);
}

int CExportOption::EnabledCount() const
{
    int n = 0;
    // Only the value 1 enables a channel; another nonzero flag does not count.
    for (int32_t flag : m_unitFlags)
        n += flag == 1 ? 1 : 0;
    return n;
}

void CExportOption::SelectView(int id, bool on)
{
    // Without a manager, or for a view it does not have, the selection stays as it is. The map is
    // ordered by view id, so views are exported in id order, not box order: ticking 211 and then
    // 202 gives 202, 211.
    CBaseChart* view = m_manager ? m_manager->GetView(id) : nullptr;
    if (!view)
        return;
    if (on)
        m_exportMap[id] = view;
    else
        m_exportMap.erase(id);
}

int CExportOption::CountCheckedUnits()
{
    int n = 0;
    for (size_t k = 0; k < 7; ++k) {
        // The count has a side effect that RunExport relies on: it copies the boxes into
        // m_unitTicks. Call it before a unit export, or the ticks of an earlier moment are used.
        m_unitTicks[k] = m_unitBoxes[k]->isChecked() ? 1 : 0;
        n += m_unitTicks[k];
    }
    return n;
}

int CExportOption::exec()
{
    // Each run starts with nothing selected. The map is cleared by hand because unticking the
    // boxes below does not go through their click handlers.
    m_exportMap.clear();
    for (size_t k = 0; k < 7; ++k) {
        m_unitTicks[k] = 0;
        m_unitBoxes[k]->setChecked(false);
        m_unitBoxes[k]->setEnabled(m_unitFlags[k] == 1);
        m_viewBoxes[k]->setChecked(false);
    }
    m_allViews->setChecked(false);
    m_allUnits->setChecked(false);
    // The cover window is created once; on a later run it already has a handle and keeps what the
    // user typed.
    if (m_cover && !m_cover->GetHwnd())
        if (QWidget* window = m_cover->Create(this)) {
            window->move(20, 20);
            window->show();
        }
    return QDialog::exec();
}

bool CExportOption::CoverInfoChanged()
{
    ReportCoverInfo now;
    // A cover that gives no information counts as unchanged, and m_coverInfo keeps its last
    // content.
    if (!m_cover || !m_cover->GetInfo(&now))
        return false;
    const ReportCoverInfo& was = m_coverInfo;
    // The cover's test time runs on by itself: it alone makes nothing new.
    const bool same =
        now.logoPath == was.logoPath && now.labName == was.labName && now.labPosition == was.labPosition &&
        now.person == was.person && now.devName == was.devName && now.lightSensor == was.lightSensor &&
        now.temperature == was.temperature && now.airSpeed == was.airSpeed && now.mdevName == was.mdevName &&
        now.mdevSerialNumber == was.mdevSerialNumber && now.mdevManufacturer == was.mdevManufacturer;
    if (same)
        return false;
    // Storing the new information uses the change up: a second call without a further edit returns
    // false. Whoever calls this must therefore act on a true result.
    m_coverInfo = now;
    return true;
}

bool CExportOption::PrepareSummaries()
{
    if (!m_cover)
        return false;
    const int n = EnabledCount();
    // The summaries are made from the analysis, so its number of judged units must match the
    // enabled ones: with three enabled and two judged nothing is generated.
    if (n != static_cast<int>(m_evaluated))
        return false;
    // The seven documents are created once and kept for the life of the dialog; later generations
    // only rewrite them.
    if (m_summaries.empty() && m_factory) {
        const std::string folder = SummaryCacheFolder();
        for (int u = 0; u < 7; ++u)
            m_summaries.push_back(m_factory(u, folder, m_stamp));
    }
    // Called on its own line so that the cover is compared and stored every time, whatever the
    // other conditions below say.
    const bool coverChanged = CoverInfoChanged();
    // A summary that could not be made (its template was missing) is tried again.
    bool missing = false;
    for (int u = 0; u < n && u < static_cast<int>(m_summaries.size()); ++u)
        missing =
            missing || !m_summaries[static_cast<size_t>(u)] || !m_summaries[static_cast<size_t>(u)]->Ready();
    if (!coverChanged && !m_firstUse && m_summarised == m_analysis && !missing)
        return true;
    m_firstUse = false;
    // From here on this analysis counts as summarised; a unit that is still not ready afterwards
    // brings the next call back here through missing.
    m_summarised = m_analysis;
    ++m_generations;
    CWaitDlg wait(this);
    wait.SetStepCount(n);
    const wm::HWND hwnd = static_cast<wm::HWND>(wait.Handle());
    // The job gets its own copy of the cover and the window handle by value, so it reads neither
    // from the dialog while it runs. It still reaches m_summaries through this, so that list must
    // not change meanwhile.
    const ReportCoverInfo cover = m_coverInfo;
    wait.SetJob([this, hwnd, n, cover] {
        wm::PostMessage(hwnd, 1025, 0, 0);
        for (int u = 0; u < n && u < static_cast<int>(m_summaries.size()); ++u) {
            if (m_summaries[static_cast<size_t>(u)])
                m_summaries[static_cast<size_t>(u)]->Generate(cover);
            // Posted for an empty slot too, so that the number of steps reported reaches the n
            // announced to SetStepCount.
            wm::PostMessage(hwnd, 1026, 0, 0);
        }
        wm::PostMessage(hwnd, 1027, 0, 0);
    });
    wait.exec();
    return true;
}

ISummaryDocument* CExportOption::Summary(int unit) const
{
    // The index counts enabled units, not channels. The result is also null for a slot whose
    // document the factory could not make, so callers must test it.
    if (unit < 0 || unit >= static_cast<int>(m_summaries.size()))
        return nullptr;
    return m_summaries[static_cast<size_t>(unit)].get();
}

void CExportOption::Preview()
{
    if (WordMissing())
        return;
    if (CountCheckedUnits() == 0) {
        Warn(L"请选择需要导出的单元！", L"导出单元");
        return;
    }
    PrepareSummaries();
    CSummayPreview preview(*this);
    preview.exec();
}

void CExportOption::Export()
{
    if (WordMissing())
        return;
    // Nothing is generated when no unit is ticked; ExportTicked then counts again and gives the
    // warning.
    if (CountCheckedUnits() > 0)
        PrepareSummaries();
    ExportTicked();
}

void CExportOption::ExportTicked()
{
    if (CountCheckedUnits() == 0) {
        Warn(L"请选择需要导出的单元！", L"导出单元");
        return;
    }
    const std::wstring chosen = AskReportPath();
    if (chosen.empty())
        return;
    RunExport(CExportProgress::BasePath(chosen), false);
}

void CExportOption::ExportDirect()
{
    const std::wstring chosen = AskReportPath();
    if (chosen.empty())
        return;
    // With the comparison flag the unit list stays empty and the ticks are not looked at, so the
    // document gets just the views put into m_exportMap by SelectView.
    RunExport(CExportProgress::BasePath(chosen), true);
}

void CExportOption::RunExport(const std::wstring& basePath, bool comparison)
{
    std::vector<ExportUnit> units;
    if (!comparison) {
        int u = 0;
        for (int c = 1; c <= 7; ++c) {
            if (m_unitFlags[static_cast<size_t>(c - 1)] != 1)
                continue;
            // The index advances before the tick is tested, because an unticked unit still owns a
            // summary. With channels 1 and 3 enabled and only 3 ticked, channel 3 must get index
            // 1; counting ticked units would give it the summary of channel 1.
            const int unit = u++;
            if (!m_unitTicks[static_cast<size_t>(c - 1)])
                continue;
            // A unit without its summary is named by the progress dialog, not left out silently.
            ExportUnit entry{c, unit, {}};
            const ISummaryDocument* summary = Summary(unit);
            // The path is filled in only when the copy really exists on disk; otherwise it stays
            // empty.
            if (summary && summary->Ready() && QFileInfo::exists(QString::fromStdString(summary->CopyPath())))
                entry.summary = QString::fromStdString(summary->CopyPath()).toStdWString();
            units.push_back(std::move(entry));
        }
    }
    std::vector<CBaseChart*> views;
    for (const auto& [id, view] : m_exportMap)
        views.push_back(view);
    CExportProgress progress(this, basePath, std::move(units), std::move(views));
    progress.exec();
}

// ---------------------------------------------------------------------------------------------------

CSummayPreview::CSummayPreview(CExportOption& report)
    : QDialog(&report), m_report(report), m_framer(std::make_unique<compat::ui::CFramerControl>())
{
    setObjectName(QStringLiteral("6039"));
    setWindowTitle(QStringLiteral("预览"));
    setSizeGripEnabled(true);
    // 722 x 466 dialog units.
    resize(1083, 757);
    auto* exportButton = new QPushButton(QStringLiteral("导出"), this);
    exportButton->setObjectName(QStringLiteral("6195"));
    exportButton->setDefault(true);
    exportButton->setGeometry(100, 8, 100, 28);
    auto* close = new QPushButton(QStringLiteral("关闭预览"), this);
    close->setObjectName(QStringLiteral("2"));
    close->setGeometry(210, 8, 100, 28);
    // The preview has no unit boxes of its own: the export uses the ticks and views of the report
    // dialog behind it.
    connect(exportButton, &QPushButton::clicked, this, [this] { m_report.ExportTicked(); });
    connect(close, &QPushButton::clicked, this, [this] {
        ClosePreview();
        reject();
    });
    for (int k = 0; k < 7; ++k) {
        auto* picture = new CPictureCtrl(this);
        picture->setObjectName(QString::number(kPictureIds[k]));
        picture->setGeometry(8, 45 + k * 96, 84, 88);
        // Clicks on the pictures are caught in eventFilter, which tells them apart by their
        // pointers.
        picture->installEventFilter(this);
        m_pictures[static_cast<size_t>(k)] = picture;
    }
}

CSummayPreview::~CSummayPreview()
{
    // Covers the ways out that bypass the close button, such as Escape. After the button the
    // control has no window any more and the call does little.
    ClosePreview();
}

QRect CSummayPreview::FramerRect() const
{
    // QRect's corner points are inclusive, hence the minus one: at 1083 x 757 the area runs from
    // 100 to 1082 and from 45 to 756, which is 983 x 712.
    return QRect(QPoint(100, 45), QPoint(width() - 1, height() - 1));
}

int CSummayPreview::exec()
{
    if (!m_framer->Create(this, FramerRect())) {
        Warn(L"报表预览功能异常，请与开发商联系！", L"预览失败", wm::MB_ICONINFORMATION);
        return QDialog::Rejected;
    }
    m_framer->ResetFrameOptions();
    // Forgetting the last index makes Choose(0) below open its document even if unit 0 was shown
    // in an earlier run.
    m_shown = -1;
    QPixmap button(QString::fromStdString(
        Utility::JoinPath(Utility::GetProgramFolder(), "skin/misc/SummayPreview.png")));
    if (!button.isNull()) {
        // The image is painted onto black so that its transparent parts do not let the dialog's
        // background through.
        QPixmap shown(button.size());
        shown.fill(Qt::black);
        QPainter(&shown).drawPixmap(0, 0, button);
        button = shown;
    }
    for (CPictureCtrl* picture : m_pictures)
        picture->hide();
    size_t next = 0;
    for (size_t c = 0; c < 7; ++c) {
        if (m_report.UnitFlags()[c] != 1)
            continue;
        // Pictures are handed out without gaps: with channels 2 and 4 enabled they get pictures 0
        // and 1, the same indexes as their summaries.
        CPictureCtrl* picture = m_pictures[next++];
        picture->SetPicture(button);
        picture->show();
    }
    if (next > 0)
        Choose(0);
    return QDialog::exec();
}

void CSummayPreview::Choose(int k)
{
    if (k < 0 || k > 6)
        return;
    for (CPictureCtrl* picture : m_pictures)
        picture->SetSelected(false);
    m_pictures[static_cast<size_t>(k)]->SetSelected(true);
    const ISummaryDocument* summary = m_report.Summary(k);
    // The picture is already marked as selected here, even when there is no summary to show. A
    // second click on the shown unit does not load it again.
    if (!summary || k == m_shown)
        return;
    m_framer->CloseDocument();
    m_open = false;
    ++m_opens;
    const QString path = QString::fromStdString(summary->DocumentPath());
    // A failed open leaves no control behind (ShowDocument destroys it), so choosing again starts afresh.
    if (!compat::ui::ShowDocument(*m_framer, this, path, m_open)) {
        m_shown = -1;
        m_failure = m_framer->ErrorText();
        int channel = 0;
        // Turns the unit index back into a channel number for the message. With flags 1, 0, 1 and
        // k = 1, u reaches 0 at the first slot and 1 at the third, so channel becomes 3; u
        // advances only on enabled slots.
        for (int c = 0, u = -1; c < 7 && channel == 0; ++c)
            if (m_report.UnitFlags()[static_cast<size_t>(c)] == 1 && ++u == k)
                channel = c + 1;
        const std::wstring text =
            L"单元" + std::to_wstring(channel) + L"的摘要文档无法显示：" + m_failure.toStdWString();
        Warn(text.c_str(), L"预览失败", wm::MB_ICONINFORMATION);
        return;
    }
    m_failure.clear();
    // The window is fetched again after the open and fitted to the present dialog size.
    if (QWidget* window = m_framer->GetSafeHwnd())
        window->setGeometry(FramerRect());
    m_shown = k;
}

bool CSummayPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress)
        for (int k = 0; k < 7; ++k)
            if (watched == m_pictures[static_cast<size_t>(k)]) {
                Choose(k);
                // The press is used up here; other events go on to the base class.
                return true;
            }
    return QDialog::eventFilter(watched, event);
}

void CSummayPreview::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // A resize can arrive before exec has created the control, when there is no window to move
    // yet.
    if (QWidget* window = m_framer->GetSafeHwnd())
        window->setGeometry(FramerRect());
}

void CSummayPreview::ClosePreview()
{
    if (m_framer && m_framer->GetSafeHwnd()) {
        m_framer->CloseDocument();
        m_framer->DestroyWindow();
    }
    m_open = false;
}

} // namespace overtonia
