/*
 * Builds the window that shows one QW750 recording and steers it by toolbar commands.
 * LoadRecording checks the reader and sets the report kind, Refresh fits lists, panes and charts
 * to that kind, RunTableAnalysis fills the table, and the table's signal for the shown frames then
 * draws the picked ones in the kind's chart. m_kind, m_state and m_reader are the state these
 * steps share. Create has to come before commands and updates, since these use its widgets without
 * a test, and Attach before Activate, which offers the import at once when a configuration is
 * loaded.
 */
#include "views/Tabulon_Qw75/Qw75TabulonView.h"

#include "app/shell/sdk/ITools.h"
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "compat/module/DllLoader.h"
#include "compat/winmsg/WinMsg.h"
#include "data/Qw75DataFilter.h"
#include "views/kit/report/ConfigLists.h"
#include "views/kit/report/Dialogs.h"
#include "views/kit/report/ExportProgress.h"
#include "views/kit/report/FrameTable.h"
#include "views/kit/report/TrendRibbon.h"
#include "views/Tabulon_Qw75/FileInfo.h"
#include "views/Tabulon_Qw75/FileInfoPane.h"
#include "views/Tabulon_Qw75/Qw75Configuration.h"
#include "views/Tabulon_Qw75/Qw75Table.h"
#include "views/Tabulon_Qw75/Qw75TrendExport.h"
#include "views/Tabulon_Qw75/Qw75TrendList.h"
#include "views/Tabulon_Qw75/Qw75TrendModel.h"
#include "views/Tabulon_Qw75/ChartLists.h"
#include "views/Tabulon_Qw75/ReportCharts.h"
#include "views/host/ViewParts.h"

#include <QLabel>
#include <QPixmap>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace tabulon75 {

namespace winmsg = compat::winmsg;

namespace {

const wchar_t kTip[] = L"提示";
constexpr unsigned kWarning = winmsg::MB_OK | winmsg::MB_ICONWARNING;

// The item lists by report kind 1 to 5: model kind, control id.
struct ListSpec {
    int kind;
    const char* id;
};
// Create fills m_lists in the order of these rows and List(kind) looks at index kind - 1, so a
// moved row would show another kind's list.
constexpr ListSpec kListSpecs[5] = {{tabulon::ItemListModel::kNormalList, "4028"},
                                    {tabulon::ItemListModel::kIecList, "4029"},
                                    {tabulon::ItemListModel::kCycleList, "4040"},
                                    {tabulon::ItemListModel::kFftList, "4041"},
                                    {tabulon::ItemListModel::kFlickerList, "4043"}};

} // namespace

// The chart displays and their lists take references to these tables in CreateCharts, so the
// tables are made together with the view.
Qw75TabulonView::Qw75TabulonView() : m_chartTables(std::make_unique<Qw75ChartTables>()) {}

Qw75TabulonView::~Qw75TabulonView()
{
    // The tool comes from the library that m_library holds, so Exit has to run before that holder
    // is reset below.
    if (m_tool)
        m_tool->Exit();
    m_tool = nullptr;
    // The charts go before the panes that hold them (a CPF load still running is joined); the trend's
    // settings are saved.
    m_cpfView.reset();
    m_ifsView.reset();
    m_harm.reset();
    m_iecDisplay.reset();
    m_waveDisplay.reset();
    m_trendModel.reset();
    // The window goes with its Qt parent, the library (kept mapped) with its holder.
    m_library.reset();
}

bool Qw75TabulonView::QueryInterface(int id, void** out)
{
    // The object has several interface bases at different addresses, so each id needs its own cast
    // before the pointer becomes a void*. IID_VIEW and IID_ANALYSIS give the same IAnalysis
    // pointer.
    return views::AnswerPart(id, out,
                             {{IID_DISPLAY, static_cast<IQw750Display*>(this)},
                              {IID_VIEW, static_cast<IAnalysis*>(this)},
                              {IID_ANALYSIS, static_cast<IAnalysis*>(this)},
                              {IID_TOOLBAR, static_cast<IToolbar*>(this)}});
}

void Qw75TabulonView::Release()
{
    // The view must have been made with new, and the caller may not use any pointer to it
    // afterwards.
    delete this;
}

tabulon::ItemConfiguration* Qw75TabulonView::Configuration() const
{
    return m_config ? &m_config->Items() : nullptr;
}

tabulon::ItemList* Qw75TabulonView::List(int kind) const
{
    // A kind outside 1 to 5 gives null, which ShowLists and SetDisplayMode test for.
    return kind >= 1 && kind <= 5 ? m_lists[kind - 1] : nullptr;
}

bool Qw75TabulonView::BottomRowShown() const
{
    // isHidden reads the pane's own flag, so the answer holds even while the window itself is not
    // on screen, where isVisible would be false.
    return m_tracePane && !m_tracePane->isHidden();
}

QWidget* Qw75TabulonView::Create(QWidget* parent)
{
    m_window = new QWidget(parent);
    m_window->setObjectName(QStringLiteral("Qw75TabulonView"));
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);

    m_tip = tabulon::MakeReportTip(m_window);
    layout->addWidget(m_tip);

    m_frame = new QWidget(m_window);
    m_frame->setObjectName(QStringLiteral("SplitFrame"));
    auto* frameLayout = new QVBoxLayout(m_frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    // Splitter 1: the left column holds the display view above the waveform pane, the right column the
    // file information above the item lists (splitter 2) and the waveform configuration view below.
    m_columns = new QSplitter(Qt::Horizontal, m_frame);
    m_columns->setObjectName(QStringLiteral("Splitter1"));
    m_left = new QSplitter(Qt::Vertical, m_columns);
    m_right = new QSplitter(Qt::Vertical, m_columns);

    m_displayView = new QWidget(m_left);
    m_displayView->setObjectName(QStringLiteral("DisplayView"));
    auto* displayLayout = new QVBoxLayout(m_displayView);
    displayLayout->setContentsMargins(0, 0, 0, 0);
    m_table = new tabulon::FrameTable(m_displayView);
    m_table->setObjectName(QStringLiteral("4027"));
    displayLayout->addWidget(m_table);
    m_trend = tabulon::MakeTrendScreens(m_displayView, m_trendPanes);
    displayLayout->addWidget(m_trend);
    m_trendModel = std::make_unique<CQw75Driftline>();
    m_trendModel->SetPaneProvider(tabulon::TrendPaneProvider(m_trendPanes));
    m_trendModel->CreateDriftlinePanes();
    // Runs after the model is made, as the number of screens comes from it; without a model the
    // layout falls back to one.
    LayoutTrendPanes();

    // The waveform pane's five chart pages (waveform, IEC power spectrum, FFT, flicker IFS and CPF).
    m_tracePane = new QWidget(m_left);
    m_tracePane->setObjectName(QStringLiteral("Tracepane"));
    auto* pages = new QVBoxLayout(m_tracePane);
    pages->setContentsMargins(0, 0, 0, 0);
    // Page n serves report kind n + 1: the FFT chart of kind 4 goes into m_pages[3]. The page of
    // kind 3 gets no chart and stays hidden.
    for (int n = 0; n < 5; ++n) {
        m_pages[n] = new QWidget(m_tracePane);
        m_pages[n]->setObjectName(QStringLiteral("SubDriftline%1").arg(n + 1));
        m_pages[n]->hide();
        pages->addWidget(m_pages[n]);
    }

    m_information = new QSplitter(Qt::Vertical, m_right);
    m_information->setObjectName(QStringLiteral("Splitter2"));
    m_fileInfo = new FileInfoPane(m_information);
    m_configView = new QWidget(m_information);
    m_configView->setObjectName(QStringLiteral("ConfigView"));
    auto* configLayout = new QVBoxLayout(m_configView);
    configLayout->setContentsMargins(0, 0, 0, 0);
    for (int k = 0; k < 5; ++k) {
        m_lists[k] = new tabulon::ItemList(kListSpecs[k].kind, m_configView);
        m_lists[k]->setObjectName(QLatin1String(kListSpecs[k].id));
        m_lists[k]->InitList();
        m_lists[k]->hide();
        configLayout->addWidget(m_lists[k]);
    }
    m_trendList = new CQw75TrendCfgList(m_configView);
    m_trendList->hide();
    configLayout->addWidget(m_trendList);
    m_waveConfigView = new QWidget(m_right);
    m_waveConfigView->setObjectName(QStringLiteral("WaveFormConfigView"));
    // Needs m_pages, m_waveConfigView and m_table, because it puts charts and lists into the first
    // two and connects to the table's model.
    CreateCharts();

    frameLayout->addWidget(m_columns);
    layout->addWidget(m_frame);
    // Hidden until Refresh has a recording; ShowTip and Refresh swap it with the tip.
    m_frame->hide();

    // The QW750 import tool of the program folder; without it (or its export) loading does nothing.
    m_tool = tabulon::LoadImportTool("Harvester_75.dll", m_library);
    m_window->show();
    return m_window;
}

void Qw75TabulonView::Activate(int on)
{
    if (!on || m_loadOffered)
        return;
    // Set before the import opens, so that a cancelled dialog, or an activation arriving while it
    // is open, does not bring it up again.
    m_loadOffered = true;
    // Without an item configuration nothing could be shown: the import waits for the user's 101.
    if (m_config)
        LoadRecording(nullptr);
    else
        m_state.analysed = m_state.hasData = false;
}

void Qw75TabulonView::SetSource(void* source)
{
    // A cast from void* adjusts nothing: the caller must pass a pointer that was an IDevice*
    // before it became void*.
    m_source = static_cast<IDevice*>(source);
}

int Qw75TabulonView::Attach(const void*, IQwInfo*)
{
    m_config = std::make_unique<Qw75Configuration>();
    if (!m_config->Load()) {
        // Dropped so that a non-null m_config means a loaded one. The view goes on without it: the
        // result stays 1, and RunTableAnalysis warns instead of reading it.
        m_config.reset();
        winmsg::MessageBox(nullptr, L"加载数据配置文件失败！", kTip, kWarning);
    }
    return 1;
}

void Qw75TabulonView::Show(IQwInfo* cache)
{
    // The pointer is kept and handed to the import in LoadRecording, so it has to stay valid
    // beyond this call.
    m_info = cache;
    if (m_tool)
        m_tool->OnMessage(0, reinterpret_cast<std::intptr_t>(cache));
}

void Qw75TabulonView::LoadRecording(const shell::Notification* notification)
{
    auto* reader = static_cast<tabulon::QW75_multi_file_reader*>(
        tabulon::ImportRecording(m_tool, notification, m_source, reinterpret_cast<std::intptr_t>(m_info)));
    // The dialog closed without an import, or the import failed (its reader may hold the frames counted
    // before the failure): the recording shown stays.
    if (!reader || !reader->IsOpened())
        return;
    // The CPF chart loads without a dialog, so its worker may still read the recording shown: it ends
    // before that recording's reader is let go.
    if (m_cpfView)
        m_cpfView->Reset();
    // An opened recording without frames does not leave the old one in place: m_reader is dropped
    // and hasData goes off, which blocks the trend export.
    if (reader->GetFrameCount() == 0) {
        m_reader.reset();
        m_state.hasData = false;
        return;
    }
    // The kind is worked out before m_reader and m_kind change, so an unsupported storage mode
    // does not reach Refresh.
    const int kind = tabulon75::ReportKindOf(StorageModeOf(reader->FileInfo()));
    if (kind == 0) {
        m_reader.reset();
        m_state.hasData = m_state.analysed = false;
        ShowTip();
        winmsg::MessageBox(nullptr, L"暂不支持分析该存储模式文件！", kTip, kWarning);
        return;
    }
    m_reader = tabulon::Qw75ReaderRef(reader);
    m_kind = kind;
    // Also set here, because the recording may come from command 101 before the first activation,
    // which would otherwise open the import again.
    m_loadOffered = true;
    Start();
}

void Qw75TabulonView::ShowTip()
{
    m_frame->hide();
    m_tip->show();
}

void Qw75TabulonView::Start()
{
    // Both caption flags go up with a new recording; a successful RunTableAnalysis takes
    // tableCaption down again.
    m_state.tableCaption = m_state.trendCaption = true;
    m_state.hasData = true;
    m_state.analysed = false;
    Refresh();
}

void Qw75TabulonView::Refresh()
{
    if (!m_reader)
        return;
    m_tip->hide();
    m_frame->show();
    // The left column takes 70 % of the width and its upper pane two thirds of the height; the file
    // information one third of the right column's upper part.
    const int width = std::max(m_window->width(), 10), height = std::max(m_window->height(), 10);
    // The second size is the remainder, so rounding loses no pixel: a width of 1001 gives 700 and
    // 301.
    m_columns->setSizes({width * 7 / 10, width - width * 7 / 10});
    m_left->setSizes({height * 2 / 3, height - height * 2 / 3});
    m_right->setSizes({height * 2 / 3, height - height * 2 / 3});
    const int upper = height * 2 / 3;
    // A height of 900 makes upper 600, which splits into 200 for the file information and 400 for
    // the lists.
    m_information->setSizes({upper / 3, upper - upper / 3});
    ApplyBottomRow();

    // Must precede ShowLists below, which fills the list from these entries, and the later table
    // analysis, whose columns for kinds 2 to 5 depend on the enabled flags.
    if (m_config)
        AlignEntriesWithRecording(m_config->Items(), m_reader->FileInfo());
    // A new recording clears the table (the filter of the last one goes with its next analysis).
    m_state.filterMode = 0;
    m_table->Model()->SetMarking(true);
    m_table->Model()->SetContent(nullptr);
    m_table->SetReportKind(m_kind == 1 || m_kind == 2 ? m_kind : 0);
    // An FFT frame is shown alone: one row at a time.
    m_table->setSelectionMode(m_kind == 4 ? QAbstractItemView::SingleSelection
                                          : QAbstractItemView::ExtendedSelection);
    ShowLists();
    for (int n = 0; n < 5; ++n)
        m_pages[n]->setVisible(n + 1 == m_kind && m_kind != 3);
    m_fileInfo->SetReader(m_reader.get());
    PrepareCharts();
    // A new recording sends every trend back to the first element its item offers.
    m_trendModel->BindQw75Source(m_reader.get());
    m_trendModel->ResetForRecording();
    // The list gets the model after it was bound and reset, so it is filled from the new
    // recording's state.
    m_trendList->SetTrendModel(m_trendModel.get());
    m_trendList->LoadTrendItems(m_trendModel->GetTrendDataKind());
    m_trendList->setVisible(m_state.displayMode == 1);
}

void Qw75TabulonView::LayoutTrendPanes()
{
    // The qualified name is needed: inside the class the plain one finds this method and not the
    // free function.
    tabulon::LayoutTrendPanes(m_trendPanes, m_trendModel ? m_trendModel->ScreenCount() : 1);
}

void Qw75TabulonView::ApplyBottomRow()
{
    // An FFT recording stays in the table display.
    if (m_kind == 4)
        m_state.displayMode = 0;
    // Kind 3 has no waveform chart, so its bottom row stays away in the table display too.
    const bool shown = m_state.displayMode != 1 && (m_kind == 1 || m_kind == 2 || m_kind == 4 || m_kind == 5);
    m_tracePane->setVisible(shown);
    m_waveConfigView->setVisible(shown);
    m_table->setVisible(m_state.displayMode == 0);
    m_trend->setVisible(m_state.displayMode == 1);
}

void Qw75TabulonView::ShowLists()
{
    // Hidden first, as the list on show may belong to the kind of the previous recording.
    for (tabulon::ItemList* list : m_lists)
        list->hide();
    tabulon::ItemList* list = List(m_kind);
    if (!list || !m_config || !m_reader)
        return;
    const tabulon::RecordingShape shape = ShapeOf(m_reader->FileInfo());
    list->FillList(&m_config->Items(), &shape);
    list->setVisible(m_state.displayMode == 0);
}

void Qw75TabulonView::SetDisplayMode(int mode)
{
    m_state.displayMode = m_kind == 4 ? 0 : mode;
    ApplyBottomRow();
    for (tabulon::ItemList* list : m_lists)
        list->hide();
    // The list is shown as ShowLists last filled it; switching the display does not rebuild it, so
    // ShowLists must have run for this recording.
    if (tabulon::ItemList* list = List(m_kind); list && m_state.displayMode == 0 && m_reader)
        list->show();
    m_trendList->setVisible(m_state.displayMode == 1 && m_reader);
}

void Qw75TabulonView::ExportTrendReport()
{
    if (!m_state.hasData || !m_reader || !m_window)
        return;
    // Made on demand as a child of m_window, which deletes it with the window. SetSource runs
    // before each opening, since the recording or its kind may have changed.
    if (!m_trendExport)
        m_trendExport = new CTrendExportOptionDlg(m_window);
    TrendExport()->SetSource(m_reader.get(), m_kind);
    TrendExport()->exec();
}

CTrendExportOptionDlg* Qw75TabulonView::TrendExport() const
{
    return static_cast<CTrendExportOptionDlg*>(m_trendExport.data());
}

void Qw75TabulonView::OnCommand(int id, void* notification, IToolbarCallback* bars)
{
    // Trend commands are taken first and end here whether or not a model exists, so they reach
    // neither the filter handler nor the switch.
    if (id >= 601 && id <= 609) {
        if (m_trendModel)
            tabulon::HandleTrendDisplayCommand(*m_trendModel, m_trendPanes, *m_trendList, id, bars);
        return;
    }
    // A filter command that was handled is finished; other ids fall to the switch, where an
    // unknown one does nothing.
    if (tabulon::HandleFilterCommand(m_state, *m_table->Model(), id))
        return;
    switch (id) {
    case 101:
        LoadRecording(static_cast<const shell::Notification*>(notification));
        break;
    case 201:
    case 202:
        SetDisplayMode(id == 201 ? 0 : 1);
        break;
    case 301:
        RunTableAnalysis();
        break;
    case 302:
        tabulon::RunTrendAnalysis(m_state, m_reader.get() != nullptr, *m_trendModel, m_window);
        break;
    case 701:
        ExportTrendReport();
        break;
    case 501:
        // The export writes the rows of the kind's filter.
        if (m_filter)
            tabulon::ExportTableToWorkbook(m_state, m_table->Model()->Content(), m_window, m_exportPath,
                                           m_lastExport);
        break;
    case 32778:
    case 32779:
        // The FFT chart's context menu: bars or curves.
        if (m_harm && m_harm->Graph())
            m_harm->Graph()->SetBarMode(id == 32778);
        break;
    default:
        break;
    }
}

void Qw75TabulonView::RunTableAnalysis()
{
    if (!m_config) {
        winmsg::MessageBox(nullptr, L"加载数据配置信息失败，无法查看数据！", kTip, kWarning);
        return;
    }
    if (!tabulon::RecordingOrWarn(m_reader.get() != nullptr))
        return;
    tabulon::ItemConfiguration& config = m_config->Items();
    m_state.filterMode = 0;
    if (m_kind == 4) {
        // The FFT data always carries its ten largest lines: orders 0 to 19, without asking.
        config.orders.clear();
        // The filter is given this configuration in RunQw75Analysis, while BuildQw75Columns makes
        // its own list 0 to 19; both count to kFftOrderCount so that cells and columns match.
        for (int32_t o = 0; o < kFftOrderCount; ++o)
            config.orders.push_back(o);
    } else if (tabulon::HasOrderItemsShown(m_kind, config)) {
        // Orders can be asked for in kinds 1 and 2 alone; another kind with per-order items shown
        // stops here, without an analysis.
        if (m_kind != 1 && m_kind != 2)
            return;
        tabulon::COrderSelected orders(500, QStringLiteral("谐波次数"), m_window);
        if (orders.exec() != QDialog::Accepted)
            return;
        config.orders.assign(orders.Orders().begin(), orders.Orders().end());
    }
    // A refused or cancelled run leaves analysed false but tableCaption as it was.
    m_state.analysed = SetDataSource();
    if (m_state.analysed)
        m_state.tableCaption = false;
}

bool Qw75TabulonView::SetDataSource()
{
    // A kind without a filter keeps the one it had.
    if (std::unique_ptr<data::CDataFilterBase> created = data::CreateDataFilter(m_kind))
        m_filter = std::move(created);
    // The old rows go before the new ones are made, so a cancelled run leaves an empty table and
    // not the rows of an earlier selection.
    m_table->Model()->SetContent(nullptr);
    if (!m_filter)
        return false;
    const tabulon::ItemConfiguration& config = m_config->Items();
    auto content = std::make_shared<tabulon::FrameTableContent>();
    content->columns = BuildQw75Columns(m_kind, m_reader->FileInfo(), config, *m_filter);
    if (content->columns.empty()) {
        winmsg::MessageBox(nullptr, L"请选择显示至少一项数据！", kTip,
                           winmsg::MB_OK | winmsg::MB_ICONINFORMATION);
        return false;
    }
    // The worker holds its own references: the recording and the filter stay whatever the user does.
    tabulon::Qw75ReaderRef reader = m_reader;
    std::shared_ptr<data::CDataFilterBase> filter = m_filter;
    // The lambda takes the locals by reference, so it depends on RunBehindProgress returning after
    // the work has ended, cancelled or not. config refers into m_config, which must not be
    // replaced meanwhile.
    const int result = tabulon::RunBehindProgress(
        m_window, [&](const std::atomic<bool>& cancel, tabulon::AnalysisProgress& steps) {
            return RunQw75Analysis(*reader, config, *filter, *content, cancel, &steps);
        });
    if (result != QDialog::Accepted)
        return false;
    m_table->Model()->SetContent(std::move(content));
    // The table marks frame 0 as the frame the waveform pane shows; a cycle recording's pane has no display,
    // so no row may look shown.
    if (m_kind == 3)
        m_table->Model()->SetShownFrames({});
    return true;
}

void Qw75TabulonView::CreateCharts()
{
    m_waveDisplay = std::make_unique<CWaveformDisplay>(*m_chartTables);
    m_iecDisplay = std::make_unique<CIECPowerWaveDisplay>(*m_chartTables);
    m_harm = std::make_unique<CHarmControl>();
    m_ifsView = std::make_unique<CFlickerIFSView>(*m_chartTables);
    m_cpfView = std::make_unique<CFlickerCPFView>(*m_chartTables);
    // Each chart fills its page; the flicker page holds the IFS chart over the CPF pane, which shows only
    // while a CPF frame is drawn.
    for (QWidget* page : m_pages) {
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // Relies on the page layouts made in the loop above; page->layout() would be null without
    // them.
    auto host = [](QWidget* page, const char* name) {
        auto* pane = new QWidget(page);
        pane->setObjectName(QLatin1String(name));
        page->layout()->addWidget(pane);
        auto* layout = new QVBoxLayout(pane);
        layout->setContentsMargins(0, 0, 0, 0);
        return pane;
    };
    QWidget* wavePane = host(m_pages[0], "WavePane");
    QWidget* iecPane = host(m_pages[1], "IecPane");
    QWidget* fftPane = host(m_pages[3], "FftPane");
    QWidget* ifsPane = host(m_pages[4], "IfsPane");
    m_cpfPane = host(m_pages[4], "CpfPane");
    m_cpfPane->hide();
    m_waveDisplay->CreateChart(wavePane);
    m_iecDisplay->CreateChart(iecPane);
    m_harm->CreateGraph(fftPane, m_window);
    // The graph may be missing, so it is tested before use here and below. Its menu goes through
    // OnCommand, where 32778 calls SetBarMode with true and 32779 with false.
    if (m_harm->Graph())
        m_harm->Graph()->SetMenuHandler([this](int command) { OnCommand(command, nullptr, nullptr); });
    m_ifsView->CreateChart(ifsPane);
    m_cpfView->CreateChart(m_cpfPane);
    for (auto [pane, chart] : {std::pair{wavePane, m_waveDisplay->Window()},
                               {iecPane, m_iecDisplay->Window()},
                               {fftPane, m_harm->Graph() ? m_harm->Graph()->Window() : nullptr},
                               {ifsPane, m_ifsView->Window()},
                               {m_cpfPane, m_cpfView->Window()}})
        if (chart)
            pane->layout()->addWidget(chart);

    auto* lists = new QVBoxLayout(m_waveConfigView);
    lists->setContentsMargins(0, 0, 0, 0);
    m_waveList = new CWaveConfigList(*m_chartTables, m_waveConfigView);
    m_iecList = new CIECPowerWaveCfgList(*m_chartTables, m_waveConfigView);
    m_ifsList = new CFlickerIFSConfigList(*m_chartTables, m_waveConfigView);
    m_cpfList = new CFlickerCPFConfigList(*m_chartTables, m_waveConfigView);
    m_waveList->SetOwner(m_waveDisplay.get());
    m_iecList->SetOwner(m_iecDisplay.get());
    m_ifsList->SetOwner(m_ifsView.get());
    m_cpfList->SetOwner(m_cpfView.get());
    for (QWidget* list : std::initializer_list<QWidget*>{m_waveList, m_iecList, m_ifsList, m_cpfList}) {
        list->hide();
        lists->addWidget(list);
    }
    // A newly picked row reaches the charts through this signal, without a command. m_window as
    // context ends the connection when the window goes.
    QObject::connect(m_table->Model(), &tabulon::FrameTableModel::shownFramesChanged, m_window,
                     [this]() { ShowPickedFrames(); });
}

void Qw75TabulonView::PrepareCharts()
{
    // A new recording: every chart starts empty, the list of its kind shows its channels.
    m_cpfView->Reset();
    // The old frame source is freed here, so the CPF view had to be reset first: its worker may
    // still be reading from it.
    m_frames = std::make_unique<ReaderFrameSource>(*m_reader);
    const IQwInfo& info = m_reader->FileInfo();
    m_waveDisplay->Reset();
    m_iecDisplay->Reset();
    m_ifsView->Reset();
    if (m_harm->Graph())
        m_harm->Graph()->ClearChannels();
    m_cpfPane->hide();
    for (QWidget* list : std::initializer_list<QWidget*>{m_waveList, m_iecList, m_ifsList, m_cpfList})
        list->hide();
    if (QWidget* fftList = m_harm->List())
        fftList->hide();
    switch (m_kind) {
    case 1:
        m_waveList->AttachSource(&info);
        m_waveList->show();
        break;
    case 2:
        m_iecList->AttachSource(&info);
        m_iecList->show();
        break;
    case 4:
        if (QWidget* fftList = m_harm->CreateConfigList(m_waveConfigView, m_frames.get())) {
            // indexOf is -1 for a list not yet in the layout; the test keeps one handed out again
            // for the next recording from being added twice.
            if (m_waveConfigView->layout()->indexOf(fftList) < 0)
                m_waveConfigView->layout()->addWidget(fftList);
            fftList->show();
        }
        break;
    case 5:
        // Both lists get the source although one is shown, because ShowPickedFrames may switch to
        // the CPF list later without attaching it.
        m_ifsList->AttachSource(&info);
        m_cpfList->AttachSource(&info);
        m_ifsList->show();
        break;
    default:
        break;
    }
}

void Qw75TabulonView::ShowPickedFrames()
{
    if (!m_reader || !m_frames || !m_table->Model()->Content())
        return;
    const std::vector<int> frames = m_table->Model()->ShownFrames();
    if (frames.empty())
        return;
    const bool single = frames.size() == 1;
    // 100 frames still pass, 101 are refused. The return comes before the channels are cleared, so
    // the curves drawn earlier stay. Kind 4 has its own limit of one below.
    if ((m_kind == 1 || m_kind == 2 || m_kind == 5) && frames.size() > 100) {
        winmsg::MessageBox(nullptr, L"一次最多显示100帧数据，请重新选择！", L"重新选择", kWarning);
        return;
    }
    switch (m_kind) {
    case 1:
        m_waveDisplay->ClearChannels();
        m_waveDisplay->LoadFrames(frames, m_frames.get());
        break;
    case 2:
        m_iecDisplay->ClearChannels();
        m_iecDisplay->LoadFrames(m_frames.get(), frames);
        break;
    case 4:
        if (!single) {
            winmsg::MessageBox(nullptr, L"只能查看一帧FFT数据，请重新选择！", L"重新选择", kWarning);
            return;
        }
        m_harm->ResetChannels(m_frames.get());
        m_harm->LoadFrame(m_frames.get(), frames.front());
        break;
    case 5: {
        m_ifsView->ClearChannels();
        m_ifsView->LoadFrames(m_frames.get(), frames);
        // A single frame that carries the CPF shows it below the IFS, with the CPF list.
        const bool cpf = single && FrameHasCpf(*m_frames, frames.front());
        // Pane and lists are set on each pick: going from a CPF frame to several frames hides the
        // CPF pane and brings the IFS list back.
        m_cpfPane->setVisible(cpf);
        m_ifsList->setVisible(!cpf);
        m_cpfList->setVisible(cpf);
        if (cpf) {
            m_cpfView->ClearChannels();
            m_cpfView->LoadFrame(m_frames.get(), frames.front());
        }
        break;
    }
    default:
        break;
    }
}

void Qw75TabulonView::OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars)
{
    if (bars) {
        // The FFT report has neither the view switch nor the workbook export.
        bars->ShowGroup(2, m_state.displayMode == 1 || m_kind != 4);
        // A kind 4 recording is held in display mode 0, so it shows group 4 but neither 2 nor 5.
        bars->ShowGroup(4, m_state.displayMode == 0);
        bars->ShowGroup(5, m_state.displayMode == 0 && m_kind != 4);
        bars->ShowGroup(6, m_state.displayMode == 1);
        bars->ShowGroup(7, m_state.displayMode == 1);
        tabulon::ShowAnalysisStarts(*bars, m_state.displayMode);
    }
    if (!update)
        return;
    if (update->id >= 601 && update->id <= 608) {
        if (m_trendModel)
            tabulon::UpdateTrendRibbonCommand(*m_trendModel, update, bars);
        return;
    }
    if (tabulon::UpdateReportCommand(m_state, *m_table->Model(), *update))
        return;
    if (update->id == 701)
        update->Enable(m_state.hasData && m_state.displayMode == 1);
}

} // namespace tabulon75
