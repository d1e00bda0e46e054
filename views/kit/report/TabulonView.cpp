/*
 * Runs the report view from import to export: Create builds the panes, Attach loads the item
 * configuration, and LoadRecording puts an imported recording into m_reader, from which Start
 * fills the lists. Starting an analysis is a separate command: RunTableAnalysis builds new table
 * content on a worker and hands it to the table's model, and frames picked there come back through
 * ShowPickedFrames to the waveform or spectrum pane. m_state carries the display mode, the filter
 * and the analysed flag between commands and ribbon updates. Create has to run before any command
 * or Start, since both use its widgets unchecked. The profile's hooks can replace several of these
 * steps.
 */
#include "views/kit/report/TabulonView.h"

#include "app/sdk/DisplayHostTable.h"
#include "app/shell/sdk/ITools.h"
#include "app/shell/services/DisplayConfiger.h"
#include "app/shell/services/TinyXMLConfiger.h"
#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "base/catalogue/ElementGroups.h"
#include "base/records/QwData.h"
#include "base/records/QwInfo.h"
#include "compat/module/DllLoader.h"
#include "compat/ui/Ribbon.h"
#include "compat/winmsg/WinMsg.h"
#include "views/kit/report/ConfigLists.h"
#include "views/kit/report/Dialogs.h"
#include "views/kit/report/FrameTable.h"
#include "views/kit/report/TrendDisplay.h"
#include "views/kit/report/TrendExportDialog.h"
#include "views/kit/report/TrendList.h"
#include "views/kit/report/TrendRibbon.h"
#include "views/kit/report/WaveLists.h"
#include "views/kit/report/core/FrameTableData.h"
#include "views/host/ViewParts.h"

#include <QLabel>
#include <QComboBox>
#include <QMetaObject>
#include <QPixmap>
#include <QPointer>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

namespace tabulon {

namespace winmsg = compat::winmsg;

namespace {

// The worker's steps reach the progress dialog as queued calls; the worker touches no widget.
struct ReleaseString {
    // The string is freed through its own release function instead of delete, so it goes back to
    // whatever allocated it.
    void operator()(ConfigString* s) const
    {
        if (s && s->release)
            s->release(s);
    }
};

// Every key of the default section, for a store that lacks the section (first start, fresh data folder):
// from the device's default store, else from the default configuration the program folder ships.
void TakeDefaults(DisplayConfiger& current, DisplayConfiger* defaults)
{
    const int to = current.GetDisplay(kTabulonSection);
    // The first category's key stands for the whole section: once it exists nothing is copied, so
    // settings already stored are not overwritten. A section number of 0 counts as no section.
    if (to == 0 || current.HasSetting(to, kCategoryNames[0]))
        return;
    // Declared outside the block below because defaults may point into it until the last key is
    // copied; inside the block it would be destroyed too early.
    std::unique_ptr<DisplayConfiger> shipped;
    int from = defaults ? defaults->GetDisplay(kTabulonSection) : 0;
    // A null defaults leaves from at 0, so the first test already decides and HasSetting is not
    // called through the null pointer.
    if (from == 0 || !defaults->HasSetting(from, kCategoryNames[0])) {
        shipped = std::make_unique<TinyXMLConfiger>(
            Utility::JoinPath(Utility::GetProgramFolder(), "Config/Default/display.xml"));
        defaults = shipped.get();
        from = defaults->GetDisplay(kTabulonSection);
        if (from == 0 || !defaults->HasSetting(from, kCategoryNames[0]))
            return;
    }
    // A key the source does not have is skipped rather than written as an empty text.
    const auto copy = [&](const std::string& key) {
        const std::unique_ptr<ConfigString, ReleaseString> value(
            defaults->GetString(from, key.c_str(), nullptr));
        if (value && value->text)
            current.SetString(to, key.c_str(), value->text);
    };
    // Eleven keys are tried per category: the bare name, the name with _Channel_1 to _Channel_7,
    // and the name with _Group_1 to _Group_3. The store is saved once, after all of them.
    for (const char* category : kCategoryNames) {
        copy(category);
        for (int n = 1; n <= 7; ++n)
            copy(std::string(category) + "_Channel_" + std::to_string(n));
        for (int n = 1; n <= 3; ++n)
            copy(std::string(category) + "_Group_" + std::to_string(n));
    }
    current.Save();
}

} // namespace

TabulonView::TabulonView(ReportProfile profile) : m_profile(std::move(profile)) {}

TabulonView::~TabulonView()
{
    // The tool is told to exit while m_library still holds the module its code comes from; the
    // library is released last.
    if (m_tool)
        m_tool->Exit();
    m_tool = nullptr;
    // The charts go before the panes that hold them; the trend's settings are saved.
    delete m_trendExport.data();
    m_trendModel.reset();
    m_waveDisplay.reset();
    m_iecDisplay.reset();
    // The window goes with its Qt parent, the library (kept mapped) with its holder.
    m_library.reset();
}

bool TabulonView::QueryInterface(int id, void** out)
{
    // The casts matter because the pointer leaves as void*: each base class may sit at its own
    // address within the object, and the caller takes the result for exactly the interface it
    // asked for. IID_VIEW and IID_ANALYSIS both get the IAnalysis pointer.
    return views::AnswerPart(id, out,
                             {{IID_DISPLAY, static_cast<IQwDisplay*>(this)},
                              {IID_VIEW, static_cast<IAnalysis*>(this)},
                              {IID_ANALYSIS, static_cast<IAnalysis*>(this)},
                              {IID_TOOLBAR, static_cast<IToolbar*>(this)}});
}

// There is no reference count: one call destroys the view, so it must have been made with new and
// must not be used afterwards.
void TabulonView::Release()
{
    delete this;
}

QWidget* TabulonView::Create(QWidget* parent)
{
    m_window = new QWidget(parent);
    m_window->setObjectName(QStringLiteral("TabulonView"));
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);

    // The front page fills the window until Start hides it and shows m_frame, which is hidden
    // further down.
    m_front = m_profile.makeFront ? m_profile.makeFront(*this, m_window) : MakeReportTip(m_window);
    layout->addWidget(m_front);

    m_frame = new QWidget(m_window);
    m_frame->setObjectName(QStringLiteral("SplitFrame"));
    auto* frameLayout = new QVBoxLayout(m_frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    // Splitter 1: the left column (display view over the waveform pair) and the right column (the item
    // lists over the waveform item lists).
    m_splitters[0] = new QSplitter(Qt::Horizontal, m_frame);
    m_splitters[1] = new QSplitter(Qt::Vertical, m_splitters[0]);
    m_splitters[2] = new QSplitter(Qt::Vertical, m_splitters[0]);
    for (int k = 0; k < 3; ++k)
        m_splitters[k]->setObjectName(QStringLiteral("Splitter%1").arg(k + 1));

    // A splitter takes child widgets in the order they are created, so this order is the layout:
    // the display view made before m_splitters[3] puts the table above the waveforms, and
    // m_configView made before m_waveConfigView does the same on the right.
    m_displayView = new QWidget(m_splitters[1]);
    m_displayView->setObjectName(QStringLiteral("DisplayView"));
    auto* displayLayout = new QVBoxLayout(m_displayView);
    displayLayout->setContentsMargins(0, 0, 0, 0);
    m_table = new FrameTable(m_displayView);
    m_table->SetWaveMenuItem(m_profile.waveMenuItem, m_profile.waveMenuCommand);
    displayLayout->addWidget(m_table);
    m_trend = MakeTrendScreens(m_displayView, m_trendPanes);
    displayLayout->addWidget(m_trend);
    m_trendModel = std::make_unique<CPMDriftline>();
    m_trendModel->SetTrendUnits(m_profile.trendUnits);
    m_trendModel->SetPaneProvider(TrendPaneProvider(m_trendPanes));
    m_trendModel->CreateDriftlinePanes();
    LayoutTrendPanes();

    m_splitters[3] = new QSplitter(Qt::Vertical, m_splitters[1]);
    m_splitters[3]->setObjectName(QStringLiteral("Splitter4"));
    for (int k = 0; k < 2; ++k) {
        m_tracePanes[k] = new QWidget(m_splitters[3]);
        m_tracePanes[k]->setObjectName(QStringLiteral("Tracepane%1").arg(k + 1));
    }
    m_tracePanes[1]->hide();
    // Both displays and both of their item lists work on the one m_waveItems. The displays keep a
    // reference to it, so it has to outlive them.
    m_waveDisplay = std::make_unique<CWaveformDisplay>(m_waveItems);
    m_waveDisplay->Create(m_tracePanes[0]);
    m_waveDisplay->Clear();
    m_iecDisplay = std::make_unique<CIECPowerWaveDisplay>(m_waveItems);
    m_iecDisplay->Create(m_tracePanes[1]);
    m_iecDisplay->RemoveAllSeries();

    m_configView = new QWidget(m_splitters[2]);
    m_configView->setObjectName(QStringLiteral("ConfigView"));
    auto* configLayout = new QVBoxLayout(m_configView);
    configLayout->setContentsMargins(0, 0, 0, 0);
    m_normalList = new CConfigList(m_configView);
    m_normalList->InitList();
    m_normalList->hide();
    configLayout->addWidget(m_normalList);
    m_iecList = new CIECConfigList(m_configView);
    m_iecList->InitList();
    m_iecList->hide();
    configLayout->addWidget(m_iecList);
    m_trendList = new CTrendCfgList(m_configView);
    m_trendList->hide();
    configLayout->addWidget(m_trendList);
    m_waveConfigView = new QWidget(m_splitters[2]);
    m_waveConfigView->setObjectName(QStringLiteral("WaveFormConfigView"));
    auto* waveLayout = new QVBoxLayout(m_waveConfigView);
    waveLayout->setContentsMargins(0, 0, 0, 0);
    m_waveList = new CWaveConfigList(m_waveItems, m_waveConfigView);
    m_waveList->InitItemListColumns();
    m_waveList->SetDisplay(m_waveDisplay.get());
    waveLayout->addWidget(m_waveList);
    m_iecWaveList = new CIECPowerWaveCfgList(m_waveItems, m_waveConfigView);
    m_iecWaveList->InitItemListColumns();
    m_iecWaveList->SetDisplay(m_iecDisplay.get());
    m_iecWaveList->hide();
    waveLayout->addWidget(m_iecWaveList);

    // The stretch factors share out later size changes of the window; the starting sizes are set
    // in Start.
    m_splitters[0]->setStretchFactor(0, 7);
    m_splitters[0]->setStretchFactor(1, 3);
    for (int k = 1; k < 4; ++k) {
        m_splitters[k]->setStretchFactor(0, 2);
        m_splitters[k]->setStretchFactor(1, 1);
    }
    frameLayout->addWidget(m_splitters[0]);
    layout->addWidget(m_frame);
    m_frame->hide();

    // Frames picked in the table are drawn once the pick's own events are done (the filling runs a modal
    // progress dialog).
    QObject::connect(m_table->Model(), &FrameTableModel::shownFramesChanged, m_window, [this]() {
        // m_window is the context of both the connection and the queued call, so Qt drops them
        // when the window is destroyed.
        QMetaObject::invokeMethod(
            m_window, [this]() { ShowPickedFrames(); }, Qt::QueuedConnection);
    });

    // The data import tool of the program folder; without it (or its export) loading does nothing.
    if (!m_profile.importTool.empty())
        m_tool = LoadImportTool(m_profile.importTool, m_library);
    // The parent may be shown already: a child made afterwards is shown only when told.
    m_window->show();
    return m_window;
}

void TabulonView::Activate(int on)
{
    if (!on)
        return;
    // The import is offered unasked at most once. The flag is set even if the dialog was closed
    // without a result, and a recording loaded earlier by command 101 sets it as well.
    if (!m_loadOffered)
        LoadRecording(nullptr);
    m_loadOffered = true;
}

void TabulonView::SetSource(void* source)
{
    // A cast from void* is not checked, so the caller must pass a pointer that was an IDevice*
    // when it was converted.
    m_source = static_cast<IDevice*>(source);
}

int TabulonView::Attach(const void* hostTable, QwInfo*)
{
    const auto* table = static_cast<const DisplayHostTable*>(hostTable);
    DisplayConfiger* store = table ? table->currentSettings : nullptr;
    // The defaults have to be in the store before the configuration is built on it and loaded, or
    // a first start would load a section without its keys. Without a host table the configuration
    // gets a null store and the call still returns 1.
    if (store)
        TakeDefaults(*store, table->defaultSettings);
    m_config = std::make_unique<ItemConfiguration>(store);
    LoadItemCategories(*m_config);
    return 1;
}

void TabulonView::Show(QwInfo* info)
{
    // The pointer is kept as it is and handed to the import tool again by each LoadRecording, so
    // the object must stay alive until another one is set.
    m_info = info;
    if (m_tool)
        m_tool->OnMessage(0, reinterpret_cast<std::intptr_t>(info));
}

void TabulonView::LoadRecording(const shell::Notification* notification)
{
    auto* reader = static_cast<QW_multi_file_reader*>(
        ImportRecording(m_tool, notification, m_source, reinterpret_cast<std::intptr_t>(m_info)));
    if (!reader)
        return; // the dialog was closed without an import: the recording stays
    QwReaderRef taken(reader);
    if (taken->HasMoreFrames()) {
        m_loadOffered = true;
        TakeReader(std::move(taken));
    } else {
        // A recording without frames: the panes keep what they showed.
        DropReader();
    }
}

void TabulonView::TakeReader(QwReaderRef reader)
{
    // The member is replaced before the hook or Start runs, because Start and the methods it calls
    // read the recording from m_reader.
    m_reader = std::move(reader);
    if (!m_profile.afterOpen) {
        Start();
        return;
    }
    // The hook may finish later from the event loop (what it runs belongs to the profile, which goes with
    // the view); the report starts only while the window lives and the data set is still this one.
    QPointer<QWidget> window = m_window;
    QW_multi_file_reader* opened = m_reader.get();
    m_profile.afterOpen(*this, [this, window, opened]() {
        // The window is tested first, since m_reader is reached through this, which may be gone
        // together with the window. The second test drops late calls: if recording B is loaded
        // while A's hook is still running, A's callback finds B in m_reader and does nothing.
        if (window && m_reader.get() == opened && opened)
            Start();
    });
}

void TabulonView::DropReader()
{
    m_reader.reset();
    m_state.hasData = false;
    m_state.analysed = false;
}

// Kind 1 leads to the normal list and the waveform pane, kind 2 to their IEC counterparts. Without
// a reader the result is 0, which matches neither test in the callers, so they leave the panes as
// they are.
int TabulonView::ReportKind() const
{
    return m_reader ? ReportKindOf(m_reader->GetFileInfo()) : 0;
}

// Resets the view to an unanalysed recording: the lists are filled, but the table stays empty
// until command 301. The entries are aligned first, so that the lists are filled with the enabled
// flags of this recording.
void TabulonView::Start()
{
    m_state.tableCaption = m_state.trendCaption = true;
    m_state.hasData = true;
    m_state.analysed = false;
    AlignEntriesWithRecording();
    m_front->hide();
    m_frame->show();
    // The left column takes 70 % of the width, the upper pane of each column two thirds of its height.
    const int width = std::max(m_window->width(), 10), height = std::max(m_window->height(), 10);
    // The second size is the remainder, so rounding loses no pixel: a width of 1005 gives 703 and
    // 302, a height of 800 gives 533 and 267. The lower limit of 10 keeps both parts above zero in
    // a window that has no size yet.
    m_splitters[0]->setSizes({width * 7 / 10, width - width * 7 / 10});
    for (int k = 1; k < 4; ++k)
        m_splitters[k]->setSizes({height * 2 / 3, height - height * 2 / 3});
    ShowPanesForKind();
    m_state.filterMode = 0;
    m_table->SetReportKind(ReportKind());
    m_table->Model()->SetContent(nullptr);
    FillConfigView();
    m_trendModel->BindTrendSource(m_reader.get());
    m_trendModel->ResetForRecording();
    m_trendList->SetTrendModel(m_trendModel.get());
    m_trendList->LoadTrendItems(ReportKind());
    m_trendList->setVisible(m_state.displayMode == 1);
}

void TabulonView::LayoutTrendPanes()
{
    // The namespace is needed to reach the free function, which the member of the same name hides;
    // RunTrendAnalysis does the same. One screen is assumed as long as there is no model.
    tabulon::LayoutTrendPanes(m_trendPanes, m_trendModel ? m_trendModel->ScreenCount() : 1);
}

void TabulonView::ShowPanesForKind()
{
    const int kind = ReportKind();
    if (kind == 1) {
        m_tracePanes[0]->show();
        m_tracePanes[1]->hide();
    } else if (kind == 2) {
        m_tracePanes[0]->hide();
        m_tracePanes[1]->show();
    }
}

void TabulonView::AlignEntriesWithRecording()
{
    const QwInfo* info = m_reader ? m_reader->GetFileInfo() : nullptr;
    if (!m_config || !info)
        return;
    const auto cards = info->get(qwinfo::card_exist);
    UPDATE_DATA_EX groups;
    UpdateElementGroup(*info, groups, info->get(qwinfo::channel));
    const uint32_t declaredGroups = info->get(qwinfo::max_element_group);
    for (ItemCategory& category : m_config->categories) {
        // These three categories keep their enabled flags whatever elements the recording has.
        if (category.name == "Motor" || category.name == "Userdef" || category.name == "UserDefFunc")
            continue;
        // Keys count from 1 and cards from 0: key 3 is enabled when card entry 2 equals 1. Keys
        // outside 1 to 7 are left alone.
        for (ItemEntry& entry : category.channels)
            if (entry.key >= 1 && entry.key <= 7)
                entry.enabled = cards.value(static_cast<size_t>(entry.key - 1), 0) == 1;
        // Group flags change only if the category lists at least as many groups as the recording
        // declares. With two groups found, keys 1 and 2 are enabled and key 3 is disabled.
        if (category.groups.size() >= declaredGroups)
            for (ItemEntry& entry : category.groups)
                if (entry.key >= 1 && entry.key <= 3)
                    entry.enabled = static_cast<size_t>(entry.key - 1) < groups.groups.size();
    }
}

void TabulonView::FillConfigView()
{
    // Without a configuration the waveform lists stay unfilled too, since FillWaveList is called
    // at the end of this method.
    if (!m_config)
        return;
    // The list of the recording's kind is filled in either display mode and shown in the table mode.
    const int kind = ReportKind();
    const QwInfo* info = m_reader ? m_reader->GetFileInfo() : nullptr;
    if (kind == 1) {
        m_iecList->hide();
        m_normalList->FillList(m_config.get(), info);
        m_normalList->setVisible(m_state.displayMode == 0);
    } else if (kind == 2) {
        m_normalList->hide();
        m_iecList->FillList(m_config.get(), info);
        m_iecList->setVisible(m_state.displayMode == 0);
    }
    FillWaveList();
}

void TabulonView::FillWaveList()
{
    // The list of the recording's kind shows; the displays take its device information.
    const int kind = ReportKind();
    const QwInfo* info = m_reader ? m_reader->GetFileInfo() : nullptr;
    // Both displays get the new information, whatever the kind, so the one not in use does not
    // keep a pointer into an earlier recording.
    m_waveDisplay->SetInfo(info);
    m_iecDisplay->SetInfo(info);
    if (kind == 1) {
        m_waveList->LoadItems(m_reader.get());
        // The end frame is exclusive, so 0 and 1 cover the first frame alone; ShowPickedFrames
        // adds 1 to its last frame for the same reason.
        m_waveDisplay->ResetAxes(0, 1, UpdateIntervalSeconds(info));
    } else if (kind == 2) {
        m_iecWaveList->LoadItems(info);
        m_iecDisplay->ResetAxes(0, 1);
    }
    if (kind == 1 || kind == 2) {
        m_waveList->setVisible(kind == 1);
        m_iecWaveList->setVisible(kind == 2);
    }
}

void TabulonView::ShowPickedFrames()
{
    // The list is read when the queued call runs, not when the pick was made, so several picks
    // made in quick succession all draw the latest selection.
    const std::vector<int> frames = m_table->Model()->ShownFrames();
    if (!m_reader || frames.empty())
        return;
    // For an empty list these would be end iterators, which must not be dereferenced; the check
    // above rules that out.
    const auto [low, high] = std::minmax_element(frames.begin(), frames.end());
    if (ReportKind() == 1) {
        const double interval = UpdateIntervalSeconds(m_reader->GetFileInfo());
        m_waveDisplay->ResetAxes(frames.front(), frames.back() + 1, interval);
        m_waveDisplay->ShowFrames(frames, m_reader.get(), interval);
    } else if (ReportKind() == 2) {
        m_iecDisplay->ResetAxes(*low, *high + 1);
        m_iecDisplay->ShowFrames(frames, m_reader.get());
    }
}

void TabulonView::OnCommand(int id, void* notification, IToolbarCallback* bars)
{
    // A command goes to the first taker: the profile's hook, then the trend controls, then the
    // filter commands, then the switch. The hook can therefore replace any command of the view.
    if (m_profile.command && m_profile.command(*this, id, bars))
        return;
    if (id >= 601 && id <= 609) {
        HandleTrendDisplayCommand(*m_trendModel, m_trendPanes, *m_trendList, id, bars);
        return;
    }
    if (HandleFilterCommand(m_state, *m_table->Model(), id))
        return;
    switch (id) {
    case 101:
        LoadRecording(static_cast<const shell::Notification*>(notification));
        break;
    case 201:
    case 202:
        // Switching only changes what is visible and refills nothing; FillConfigView has already
        // filled the list of the recording's kind in either mode.
        m_state.displayMode = id == 201 ? 0 : 1;
        m_table->setVisible(m_state.displayMode == 0);
        m_trend->setVisible(m_state.displayMode == 1);
        m_splitters[3]->setVisible(m_state.displayMode == 0);
        m_waveConfigView->setVisible(m_state.displayMode == 0);
        m_normalList->setVisible(m_state.displayMode == 0 && ReportKind() == 1);
        m_iecList->setVisible(m_state.displayMode == 0 && ReportKind() == 2);
        m_trendList->setVisible(m_state.displayMode == 1);
        break;
    case 301:
        RunTableAnalysis();
        break;
    case 302:
        RunTrendAnalysis();
        break;
    case 501:
        ExportTableToWorkbook(m_state, m_table->Model()->Content(), m_window, m_exportPath, m_lastExport);
        break;
    case 701:
        if (m_state.displayMode == 1)
            ExportTrendReport();
        break;
    default:
        break;
    }
}

CTrendExportOptionDlg* TabulonView::TrendExport() const
{
    return m_trendExport.data();
}

void TabulonView::ExportTrendReport()
{
    if (!m_trendExport)
        m_trendExport = new CTrendExportOptionDlg(m_window);
    // The dialog is made once and reused, so the recording is set again on each call, as another
    // one may have been loaded since.
    m_trendExport->SetDataSource(m_reader.get());
    m_trendExport->exec();
}

void TabulonView::RunTrendAnalysis()
{
    tabulon::RunTrendAnalysis(m_state, m_reader.get() != nullptr, *m_trendModel, m_window);
}

void TabulonView::RunTableAnalysis()
{
    if (!RecordingOrWarn(m_reader.get() != nullptr))
        return;
    m_state.filterMode = 0;
    if (!m_config)
        return;
    const int kind = ReportKind();
    // The order dialog appears only if an order item is shown, with a limit of 128 for kind 1 and
    // 256 for kind 2. Closing it returns before SetDataSource, so the table keeps its earlier
    // content.
    if (HasOrderItemsShown(kind, *m_config)) {
        if (kind != 1 && kind != 2)
            return;
        COrderSelected orders(kind == 1 ? 128 : 256, QStringLiteral("谐波次数"), m_window);
        if (orders.exec() != QDialog::Accepted)
            return;
        // The orders must be in the configuration before SetDataSource, which hands it to
        // BuildColumns and RunAnalysis.
        m_config->orders.assign(orders.Orders().begin(), orders.Orders().end());
    }
    m_state.analysed = SetDataSource();
    if (m_state.analysed)
        m_state.tableCaption = false;
}

// Needs a recording and a configuration, which RunTableAnalysis checks first. The table is emptied
// at the start, so a run without columns or a cancelled one leaves it empty and returns false.
bool TabulonView::SetDataSource()
{
    const QwInfo* info = m_reader->GetFileInfo();
    const int kind = ReportKindOf(info);
    m_table->SetReportKind(kind);
    m_table->Model()->SetContent(nullptr);
    // The content is built apart from the model and handed over only after an accepted run, so the
    // table does not show a half-filled result.
    auto content = std::make_shared<FrameTableContent>();
    content->columns = BuildColumns(kind, info, *m_config);
    if (content->columns.empty()) {
        winmsg::MessageBox(nullptr, L"请选择显示至少一项数据！", L"提示",
                           winmsg::MB_OK | winmsg::MB_ICONINFORMATION);
        return false;
    }
    // The copied reference keeps the recording alive during the run even if m_reader changes. The
    // configuration and the content are captured by reference, so RunBehindProgress must not
    // return before the worker is done with them.
    QwReaderRef reader = m_reader;
    const ItemConfiguration& config = *m_config;
    const int result =
        RunBehindProgress(m_window, [&, reader](const std::atomic<bool>& cancel, AnalysisProgress& steps) {
            return RunAnalysis(*reader, config, *content, cancel, &steps, m_profile.csvRanges);
        });
    if (result != QDialog::Accepted)
        return false;
    m_table->Model()->SetContent(std::move(content));
    return true;
}

void TabulonView::OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars)
{
    // The group numbers are the group Ids of the ribbon markup. A profile with showGroups takes
    // over the whole choice, including which analysis button shows.
    if (bars && m_profile.showGroups) {
        m_profile.showGroups(*this, bars);
    } else if (bars) {
        bars->ShowGroup(4, m_state.displayMode == 0);
        bars->ShowGroup(5, m_state.displayMode == 0);
        bars->ShowGroup(6, m_state.displayMode == 1);
        bars->ShowGroup(7, m_state.displayMode == 1);
        ShowAnalysisStarts(*bars, m_state.displayMode);
    }
    // A call without an update ends here, having only set the groups. A profile hook that returns
    // true has dealt with the command itself.
    if (!update || (m_profile.update && m_profile.update(*this, update)))
        return;
    if (update->id >= 601 && update->id <= 608) {
        UpdateTrendRibbonCommand(*m_trendModel, update, bars);
        return;
    }
    if (UpdateReportCommand(m_state, *m_table->Model(), *update))
        return;
    if (update->id == 701)
        update->Enable(m_reader && m_reader->GetFrameCount() > 0);
}

} // namespace tabulon
