/*
 * Joins a CSV recording, a frame table and a set of trend screens in one window driven by ribbon
 * commands. LoadFiles fills m_parser; Analyse lets m_table work out its rows on a worker and then
 * hands them to m_model for the table view, while the trend model is attached to the same parser.
 * The load and analysis flags decide which commands OnUpdate enables. Create has to run before
 * loading, analysing or switching views, as it makes the widgets and the trend model they use. A
 * new load drops the old analysis, so the table stays empty until Analyse runs again.
 */
#include "views/PMTabulon/PMTabulonView.h"

#include "base/TextConvert.h"
#include "compat/winmsg/WinMsg.h"
#include "compat/ui/Ribbon.h"
#include "views/PMTabulon/ConfigList.h"
#include "views/PMTabulon/TrendCfgList.h"
#include "views/PMTabulon/TrendExportDialog.h"
#include "views/PMTabulon/TrendModel.h"
#include "views/kit/report/Dialogs.h"
#include "views/kit/report/TrendRibbon.h"

#include <QComboBox>
#include <QHeaderView>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>

namespace pmtabulon {

namespace winmsg = compat::winmsg;

namespace {

// The ribbon commands of the view.
enum Command : int {
    kLoad = 101,
    kShowTable = 201,
    kShowTrend = 202,
    kAnalyse = 301,
    kTrendStart = 302,
    kHighlight = 401,
    kShowAbnormal = 402,
    kShowNormal = 403,
    kExport = 501,
};
// At most this many segments make one recording.
constexpr size_t kMaxFiles = 10;

} // namespace

PMTabulonView::PMTabulonView() = default;

PMTabulonView::~PMTabulonView()
{
    // The charts go before the panes that hold them; the trend's settings are saved.
    m_trend.reset();
    // m_window is null if its parent has already deleted it, and deleting null does nothing.
    // m_model is a member and goes later, so the table view does not outlive its model.
    delete m_window.data();
}

// The bases of this class can sit at different addresses, so the pointer is cast to the wanted
// interface before it becomes a void pointer. An unknown id stores null and returns false; with a
// null out the call only tells whether the interface exists.
bool PMTabulonView::QueryInterface(int id, void** out)
{
    void* part = nullptr;
    switch (id) {
    case IID_VIEW:
        part = static_cast<IView*>(static_cast<IAnalysis*>(this));
        break;
    case IID_TOOLBAR:
        part = static_cast<IToolbar*>(this);
        break;
    case IID_PM_VIEW:
        part = static_cast<IPMView*>(this);
        break;
    default:
        break;
    }
    if (out)
        *out = part;
    return part != nullptr;
}

QWidget* PMTabulonView::Create(QWidget* parent)
{
    m_window = new QWidget(parent);
    m_window->setObjectName(QStringLiteral("PMTabulon"));
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The order in which the children are made gives the splitter indices: 0 for the table, 1 for
    // the trend screens, 2 for the configuration pane. SetViewMode relies on it.
    m_splitter = new QSplitter(Qt::Horizontal, m_window);
    m_splitter->setObjectName(QStringLiteral("SplitFrame"));
    layout->addWidget(m_splitter);

    m_tableView = new QTableView(m_splitter);
    m_tableView->setObjectName(QStringLiteral("4038"));
    m_tableView->setModel(m_model.get());
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setSelectionMode(QAbstractItemView::NoSelection);
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setDefaultSectionSize(20);
    m_tableView->horizontalHeader()->setDefaultSectionSize(100);
    m_tableView->setStyleSheet(QStringLiteral("QTableView { gridline-color: rgb(162, 193, 233); }"));

    // The trend screens stand in the same place as the table, one to four stacked.
    m_trendArea = tabulon::MakeTrendScreens(m_splitter, m_trendPanes);

    auto* configPane = new QWidget(m_splitter);
    auto* configLayout = new QVBoxLayout(configPane);
    configLayout->setContentsMargins(0, 0, 0, 0);
    m_configList = new CConfigList(configPane);
    m_configList->SetupColumns();
    configLayout->addWidget(m_configList);
    m_trendList = new CTrendCfgList(configPane);
    m_trendList->hide();
    configLayout->addWidget(m_trendList);

    m_trend = std::make_unique<TrendModel>();
    m_trend->SetPaneProvider(tabulon::TrendPaneProvider(m_trendPanes));
    m_trend->SetTrendList(m_trendList);
    m_trend->Attach(&m_parser);
    m_trendList->SetModel(m_trend.get());
    LayoutTrendPanes();
    m_splitter->setCollapsible(0, false);
    // Table and trend take the left place in turn.
    m_splitter->setStretchFactor(0, 7);
    m_splitter->setStretchFactor(1, 7);
    m_splitter->setStretchFactor(2, 3);
    m_splitter->setSizes({700, 0, 300});

    m_config.Open();
    m_config.LoadNormal();
    m_config.LoadInteg();
    m_config.LoadHarmonic();
    // Before a load the categories stand without groups.
    m_configList->Rebuild(&m_config, 0, 0);
    // A child made after its parent was shown stays hidden until shown itself.
    m_window->show();
    return m_window;
}

void PMTabulonView::Activate(int on)
{
    // Only the first activation asks for files; later ones keep the recording.
    if (!on || m_filesAsked)
        return;
    // Set before the timer fires, so a second activation in between queues no second dialog. The
    // zero timer lets Activate return first, and with m_window as its context it is dropped if the
    // window goes.
    m_filesAsked = true;
    QTimer::singleShot(0, m_window, [this]() { LoadFiles(); });
}

bool PMTabulonView::LoadFiles()
{
    winmsg::FileQuestion question;
    question.kind = winmsg::FileQuestionKind::OpenFiles;
    question.caption = L"加载数据";
    question.filter = L"功率计数据文件 (*.csv)";
    question.name = L"LoadCsvFiles";
    const std::vector<std::wstring> chosen = winmsg::AskFiles(question);
    if (chosen.empty())
        return false;
    // Ten files pass; eleven are refused before the parser sees them, so the recording already
    // loaded stays as it is.
    if (chosen.size() > kMaxFiles) {
        winmsg::MessageBox(nullptr, L"请选择1至10个功率计csv文件！", L"加载",
                           winmsg::MB_OK | winmsg::MB_ICONWARNING);
        return false;
    }
    std::vector<std::string> paths;
    for (const std::wstring& path : chosen)
        paths.push_back(QString::fromStdWString(path).toStdString());
    std::string message;
    if (!m_parser.Load(paths, message)) {
        winmsg::MessageBox(nullptr, QString::fromStdString(message).toStdWString().c_str(), L"加载失败",
                           winmsg::MB_OK | winmsg::MB_ICONWARNING);
        return false;
    }
    // Files loaded through the ribbon count as asked for too, so a first activation after that
    // opens no dialog.
    m_filesAsked = true;
    m_loaded = true;
    m_analysed = false;
    m_analysedOnce = false;
    // The rows shown belong to the former recording, so the model lets go of them before the rest
    // is set up anew.
    m_model->SetContent(nullptr);
    ResetTable();
    m_configList->Rebuild(&m_config, m_parser.GetElementCount(), m_parser.GetSigmaCount());
    m_trendStartPending = true;
    // The trend is reset before LoadTrends, which reads each trend's item, colour and order back
    // from it.
    m_trend->ResetForRecording();
    m_trendList->LoadTrends();
    return true;
}

void PMTabulonView::SetViewMode(int mode)
{
    m_viewMode = mode;
    const QList<int> sizes = m_splitter->sizes();
    // One of the two left panes is open at a time, so the sum is the room to hand over: sizes 700,
    // 0, 300 become 0, 700, 300 for mode 1. The sizes are read before the visibility changes, and
    // the left place keeps at least 1 pixel.
    const int left = std::max(sizes.value(0) + sizes.value(1), 1);
    m_tableView->setVisible(mode == 0);
    m_trendArea->setVisible(mode == 1);
    m_splitter->setSizes({mode == 0 ? left : 0, mode == 1 ? left : 0, sizes.value(2)});
    m_configList->setVisible(mode == 0);
    m_trendList->setVisible(mode == 1);
}

void PMTabulonView::LayoutTrendPanes()
{
    tabulon::LayoutTrendPanes(m_trendPanes, m_trend->ScreenCount());
}

bool PMTabulonView::Analyse()
{
    if (!m_loaded)
        return false;
    m_analysed = false;
    // The view lets go of the rows before Prepare and the worker change them.
    m_model->SetContent(nullptr);
    if (m_table.Prepare(m_config, m_parser) == 0) {
        ResetTable();
        winmsg::MessageBox(nullptr, L"请选择显示至少一项数据！", L"提示",
                           winmsg::MB_OK | winmsg::MB_ICONINFORMATION);
        return false;
    }
    const auto frames = static_cast<uint32_t>(m_table.Content()->rows.size());
    // The worker reaches the dialog only by the steps it posts to it; it touches no widget.
    const int result = tabulon::RunBehindProgress(
        m_window, [&](const std::atomic<bool>& cancel, tabulon::AnalysisProgress& steps) {
            steps.Started(frames);
            return m_table.Analyse(cancel, [&steps](int) { steps.FrameDone(); });
        });
    // Any result but Accepted leaves m_analysed false and the table empty, even if an earlier
    // analysis had filled it.
    m_analysed = result == QDialog::Accepted;
    // Once an analysis went through, the command offers to run it again, also after a later cancel.
    m_analysedOnce = m_analysedOnce || m_analysed;
    // The table takes the content over whole once the worker has ended.
    if (m_analysed)
        m_model->SetContent(m_table.Content());
    ResetTable();
    return m_analysed;
}

void PMTabulonView::ResetTable()
{
    // The marking is passed on at every reset, so callers set m_highlight before they come here.
    m_model->SetMarking(m_highlight);
    // The frame number and its time are narrower and wider than the value columns.
    // (Queued: the header lays its sections out anew once the reset is handled.)
    QTimer::singleShot(0, m_tableView, [view = m_tableView]() {
        if (view->model()->columnCount() > 1) {
            view->setColumnWidth(0, 50);
            view->setColumnWidth(1, 150);
        }
    });
}

void PMTabulonView::ShowFrames(int mode)
{
    if (!m_analysed)
        return;
    m_model->SetFilterMode(mode);
    ResetTable();
}

// Hands m_table's content to the exporter, without the filter mode set on m_model. An empty path
// means that no file was chosen, and nothing is written.
void PMTabulonView::ExportTable()
{
    if (!m_analysed || !m_model->Data().content())
        return;
    const std::wstring path = tabulon::AskSavePath(L"Excel文件(*.xlsx)", L"xlsx", L"ExcelReportFile");
    if (path.empty())
        return;
    // A cancelled export leaves no partial workbook at the chosen path.
    tabulon::ExportToSpreadsheet(m_table.Content(),
                                 Utility::wstringToString(path, Utility::lenientConversion), m_window, false);
}

void PMTabulonView::OnCommand(int id, void*, IToolbarCallback* bars)
{
    // These ids end here even while the table shows, so none of them reaches the switch below.
    if ((id >= 601 && id <= 609) || id == 701 || id == 710) {
        // The trend's settings change only while the trend shows.
        if (m_viewMode == 1)
            HandleTrendCommand(id, bars);
        return;
    }
    switch (id) {
    case kLoad:
        LoadFiles();
        break;
    case kShowTable:
    case kShowTrend:
        SetViewMode(id == kShowTable ? 0 : 1);
        break;
    case kTrendStart:
        // A Start that returns false leaves the flag as it was, and with it the button text that
        // OnUpdate sets.
        if (m_trend->Start(m_window))
            m_trendStartPending = false;
        break;
    case kExport:
        ExportTable();
        break;
    case kAnalyse:
        Analyse();
        break;
    case kHighlight:
        // Highlighting goes with the table of every frame; the filtered tables show their frames plain.
        m_highlight = !m_highlight;
        ShowFrames(tabulon::kAllFrames);
        break;
    case kShowAbnormal:
        // Cleared before ShowFrames, because ResetTable passes the flag to the model. The next
        // kHighlight then turns it to true and brings back all frames with marking on.
        m_highlight = false;
        ShowFrames(tabulon::kAbnormalFrames);
        break;
    case kShowNormal:
        m_highlight = false;
        ShowFrames(tabulon::kNormalFrames);
        break;
    default:
        break;
    }
}

void PMTabulonView::OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars)
{
    if (bars) {
        bars->ShowGroup(4, m_viewMode == 0);
        bars->ShowGroup(5, m_viewMode == 0);
        bars->ShowGroup(6, m_viewMode == 1);
        bars->ShowGroup(7, m_viewMode == 1);
        tabulon::ShowAnalysisStarts(*bars, m_viewMode);
    }
    if (!update)
        return;
    if ((update->id >= 601 && update->id <= 609) || update->id == 701) {
        update->Enable(m_loaded);
        // The controls take their values from the trend only while it shows; otherwise they are
        // just enabled or disabled.
        if (m_loaded && m_viewMode == 1)
            UpdateTrendCommand(update, bars);
        return;
    }
    switch (update->id) {
    case kShowTable:
        update->SetCheck(m_viewMode == 0 ? 1 : 0);
        break;
    case kShowTrend:
        update->SetCheck(m_viewMode == 1 ? 1 : 0);
        break;
    case kTrendStart:
        update->Enable(m_loaded);
        update->SetText(m_trendStartPending ? L"开始分析" : L"重新分析");
        break;
    case kAnalyse:
        update->Enable(m_loaded);
        update->SetText(m_analysedOnce ? L"重新分析" : L"开始分析");
        break;
    case kHighlight:
        update->Enable(m_analysed);
        update->SetCheck(m_highlight ? 1 : 0);
        break;
    case kShowAbnormal:
        update->Enable(m_analysed);
        // m_analysed is tested too, so that no filter shows as chosen while there is no finished
        // table.
        update->SetCheck(m_analysed && m_model->Data().FilterMode() == tabulon::kAbnormalFrames ? 1 : 0);
        break;
    case kShowNormal:
        update->Enable(m_analysed);
        update->SetCheck(m_analysed && m_model->Data().FilterMode() == tabulon::kNormalFrames ? 1 : 0);
        break;
    case kExport:
        update->Enable(m_analysed);
        break;
    default:
        break;
    }
}

namespace {

// Gives null when no ribbon control belongs to the action, and both callers test for it.
QComboBox* ComboOf(QAction* control)
{
    compat::ui::RibbonControl* ribbon = compat::ui::RibbonControl::FromAction(control);
    return ribbon ? ribbon->ComboBox() : nullptr;
}

} // namespace

void PMTabulonView::HandleTrendCommand(int id, IToolbarCallback* bars)
{
    if (id == 609) {
        m_trend->OnCommand(609, 0);
        return;
    }
    if (id == 710) {
        m_trend->ConfigureColours(m_window);
        return;
    }
    if (id == 701) {
        ExportTrendReport();
        return;
    }
    const int property = tabulon::TrendPropertyOf(id);
    if (!property)
        return;
    // 601 to 604 and 608 are drop-down lists whose index is the value. Of the ids that OnCommand
    // lets through, 605 to 607 remain for the check box step at the end.
    if (id <= 604 || id == 608) {
        QComboBox* list = ComboOf(bars ? bars->FindControl(id) : nullptr);
        if (!list || list->currentIndex() < 0)
            return;
        // For 601 the index is one less than the number of screens: index 2 shows three panes.
        // They are shown before the model gets the command and laid out after it, because
        // LayoutTrendPanes reads the model's ScreenCount.
        if (id == 601)
            tabulon::ShowTrendPanes(m_trendPanes, list->currentIndex() + 1);
        m_trend->OnCommand(id, list->currentIndex());
        if (id == 601)
            LayoutTrendPanes();
        return;
    }
    // A check box turns to the opposite of what it showed: by the time its command arrives a clicked box
    // shows its new state already, and what it showed before is the property.
    m_trend->OnCommand(id, m_trend->GetProperty(0, property) != 0 ? 0 : 1);
}

void PMTabulonView::ExportTrendReport()
{
    if (!m_loaded || !m_window)
        return;
    if (!m_trendExport)
        m_trendExport = new CTrendExportOptionDlg(m_window);
    // The dialog is kept between openings, so the recording and the colours are handed over each
    // time.
    TrendExportDialog()->SetSource(&m_parser, m_trend->ViewColours());
    TrendExportDialog()->exec();
}

CTrendExportOptionDlg* PMTabulonView::TrendExportDialog() const
{
    // Null until the first export. The cast holds because ExportTrendReport is the one place that
    // sets m_trendExport, and it makes this type.
    return static_cast<CTrendExportOptionDlg*>(m_trendExport.data());
}

void PMTabulonView::UpdateTrendCommand(shell::CommandUpdate* update, IToolbarCallback* bars)
{
    const int property = tabulon::TrendPropertyOf(update->id);
    if (!property)
        return;
    const int value = static_cast<int>(m_trend->GetProperty(0, property));
    if (update->id <= 604 || update->id == 608) {
        QComboBox* list = ComboOf(bars ? bars->FindControl(update->id) : nullptr);
        // A list with the focus is left alone, so that the user's choice is not overwritten while
        // it is being made. An index that already matches is not set again.
        if (list && !list->hasFocus() && list->currentIndex() != value)
            list->setCurrentIndex(value);
        return;
    }
    update->SetCheck(value ? 1 : 0);
}

} // namespace pmtabulon
