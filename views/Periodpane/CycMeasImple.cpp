/*
 * Runs a cycle measurement: it keeps one settings record, starts and stops the instrument, and
 * hands the finished result frame to the display module. Ribbon commands and the control pane
 * write into m_settings; SendSettings turns the list positions in it into codes and passes a copy
 * to the module, while the binder carries the same fields to and from the store. StartMeasure arms
 * m_cycleStarted, which lets handleFrame poll the cycle state until the result is ready.
 * m_displayLock keeps a frame from being forwarded while the display is released or made again.
 */
#include "views/Periodpane/CycMeasImple.h"

#include "app/device/IDevController.h"
#include "app/sdk/IDevice.h"
#include "app/shell/services/DisplayConfiger.h"
#include "base/records/QwDataHdr.h"
#include "compat/ui/Ribbon.h"
#include "views/Periodpane/CycMeasCtrlView.h"
#include "views/host/PluginApp.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace periodpane {

namespace {

// The instrument's cycle states as the controller answers them.
constexpr int kInstrumentComplete = 2;
constexpr int kInstrumentTimedOut = 3;
// The module's layout: the instrument's screen.
constexpr int kLogicalWidth = 1000;
constexpr int kLogicalHeight = 674;
// Consecutive result-ready frames before the one handed to the module: the instrument reports complete a
// little before its update carries the whole result.
constexpr int kFramesBeforeHandOver = 3;

// Gives null when the action has no ribbon control, the control has no widget, or the widget holds
// no line edit, so callers must test the result.
QLineEdit* EditOf(QAction* control)
{
    compat::ui::RibbonControl* ribbon = compat::ui::RibbonControl::FromAction(control);
    return ribbon && ribbon->Widget() ? ribbon->Widget()->findChild<QLineEdit*>() : nullptr;
}

} // namespace

// Without a store the section stays unset; Load then takes the defaults and Save does nothing.
CycleSettingBinder::CycleSettingBinder(DisplayConfiger* store, const char* section) : m_store(store)
{
    if (m_store)
        m_section = m_store->GetDisplay(section);
}

// Keeps the address and not a copy, so the variable must stay in place for as long as Load or Save
// may run. Kind 0 means a 32-bit integer and any other kind a double; the pointer's real type must
// match, because both methods cast it back by kind alone.
void CycleSettingBinder::Bind(void* value, const char* defaultText, int kind, std::string key)
{
    m_bindings.push_back({value, defaultText, kind, std::move(key)});
}

// Each variable gets its stored value if the section has the key, otherwise the number parsed from
// its default text. Every bound variable is overwritten, so values set before this call are lost.
void CycleSettingBinder::Load()
{
    for (const Binding& b : m_bindings) {
        const bool stored = m_store && m_store->HasSetting(m_section, b.key.c_str());
        if (b.kind == 0) {
            int v = 0;
            std::sscanf(b.defaultText.c_str(), "%d", &v);
            *static_cast<std::int32_t*>(b.value) = stored ? m_store->GetInt(m_section, b.key.c_str(), 0) : v;
        } else {
            double v = 0;
            std::sscanf(b.defaultText.c_str(), "%lf", &v);
            *static_cast<double*>(b.value) = stored ? m_store->GetDouble(m_section, b.key.c_str(), 0) : v;
        }
    }
}

void CycleSettingBinder::Save()
{
    if (!m_store)
        return;
    for (const Binding& b : m_bindings) {
        if (b.kind == 0)
            m_store->SetInt(m_section, b.key.c_str(), *static_cast<const std::int32_t*>(b.value));
        else
            m_store->SetDouble(m_section, b.key.c_str(), *static_cast<const double*>(b.value));
    }
    // The setters only change the store's values; this one call after the loop writes them out
    // together.
    m_store->Save();
}

CycMeasImple::CycMeasImple() : CInvokeViewBase("Roundel.dll", kCycleDisplayId, AttachRecord::AsGiven)
{
    // The view's own starting values; the store's (or the keys' defaults) replace them at attach.
    m_settings.displayType = 0;
    m_settings.timeout = 0;
    m_settings.cycleCount = 10;
    m_horizontal = new QScrollBar(Qt::Horizontal, this);
    m_vertical = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar* bar : {m_horizontal, m_vertical}) {
        bar->hide();
        // Scrolling moves nothing by itself: placeModule reads the bar's new value and sends the
        // module a shifted rectangle.
        connect(bar, &QScrollBar::valueChanged, this, [this] { placeModule(); });
    }
}

CycMeasImple::~CycMeasImple()
{
    LeaveDevice(nullptr);
    // The module writes its own keys of section "cycle" (the selected column and row, the trends' switches,
    // the trend configuration) into the store when it is destroyed, without saving the file: the view
    // releases it first and saves after, so that the file holds both.
    {
        // handleFrame holds the same lock while it forwards a frame, so the display cannot go away
        // in the middle of that.
        const std::scoped_lock lock(m_displayLock);
        ReleaseDisplay();
    }
    if (m_binder)
        m_binder->Save();
}

void CycMeasImple::LeaveDevice(IBase* view)
{
    m_run.Leave(view);
}

void CycMeasImple::SetControlPane(QWidget* control)
{
    LivePane::SetControlPane(control);
    m_ctrl = dynamic_cast<CycMeasCtrlView*>(control);
}

// Binds each setting to its key, loads them, then forces a few values. The order matters: Load
// covers everything bound so far, so a value forced earlier would be replaced by the stored one.
int CycMeasImple::Attach(const void* hostTable, QwInfo* info)
{
    const int attached = CInvokeViewBase::Attach(hostTable, info);
    const auto* table = static_cast<const DisplayHostTable*>(hostTable);
    m_binder = std::make_unique<CycleSettingBinder>(table ? table->currentSettings : nullptr, "cycle");
    CycleSettings& s = m_settings;
    CycleSettingBinder& b = *m_binder;
    b.Bind(&s.syncSource, "0", 0, "sync_sour");
    b.Bind(&s.syncSlope, "1", 0, "sync_slope");
    b.Bind(&s.trigMode, "0", 0, "trig_mode");
    b.Bind(&s.trigSource, "0", 0, "trig_sour");
    b.Bind(&s.trigSlope, "0", 0, "trig_slope");
    b.Bind(&s.trigLevel, "0.1", 1, "trig_level");
    b.Bind(&s.cycleCount, "30", 0, "cyc_count");
    b.Bind(&s.timeout, "20", 0, "time_out");
    // Default texts by index: column i starts with function i and channel i, and trend i with
    // function i.
    static const char* const kDigits[] = {"0", "1", "2", "3", "4", "5", "6"};
    for (int i = 0; i < 7; ++i) {
        b.Bind(&s.columnFunction[i], kDigits[i], 0, "cyc_meas_type_" + std::to_string(i));
        b.Bind(&s.columnChannel[i], kDigits[i], 0, "cyc_meas_ele_" + std::to_string(i));
    }
    b.Bind(&s.displayType, "2", 0, "display_type");
    b.Bind(&s.trendCount, "0", 0, "display_count");
    for (int i = 0; i < 7; ++i) {
        b.Bind(&s.traceEnabled[i], "1", 0, "cyc_trend_enable_" + std::to_string(i));
        b.Bind(&s.traceFunction[i], kDigits[i], 0, "cyc_trend_func_" + std::to_string(i));
        b.Bind(&s.traceChannel[i], "0", 0, "cyc_trend_ele_" + std::to_string(i));
    }
    b.Bind(&s.trendConfig, "0", 0, "dispaly_configtype");
    b.Bind(&s.traceDrawing, "0", 0, "display_inter");
    b.Bind(&s.graticule, "0", 0, "display_grati");
    b.Bind(&s.scaleValues, "0", 0, "display_scale");
    b.Bind(&s.labels, "0", 0, "display_label");
    // The list position is the reverse of the trace switch: 0 stands for enabled. The default 0
    // therefore agrees with the default 1 of the trace switches.
    b.Bind(&m_trendEnableChoice, "0", 0, "trend_enable");
    b.Load();
    // Values the view sets after every load, whatever was stored.
    s.timeout = 20;
    // This is a position in m_sourceMapping, not a source code; position 0 is the voltage of the
    // first installed element.
    s.syncSource = 0;
    s.columnChannel[0] = 0;
    s.traceEnabled[0] = 1;
    s.traceFunction[0] = 0;
    s.traceChannel[0] = 0;
    // Brings a stored count into the range that the ribbon also enforces: 5 becomes 10 and 9000
    // becomes 4000.
    s.cycleCount = std::clamp(s.cycleCount, 10, 4000);
    s.state = cycle::kStopped;
    // Queued, so the rebuild runs from the event loop after Attach has returned; Qt drops the call
    // if the view is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { RebuildControlPane(); }, Qt::QueuedConnection);
    return attached;
}

void CycMeasImple::Show(QwInfo* info)
{
    // The module takes the element and group counts, the installed elements and the language from the
    // record only when it is made: each show makes it again from the record as it is now (the device may
    // have read its information since). The old display writes its settings into the store as it is
    // destroyed and the new one reads them back.
    {
        const std::scoped_lock lock(m_displayLock);
        RecreateDisplay(info);
    }
    CInvokeViewBase::Show(info);
    // Show placed the module over the pane's own size; its layout needs the instrument's.
    placeModule();
    // The settings go before the started event below, because the module refuses settings records
    // while it is in its measuring state.
    SendSettings();
    // A start that had to connect first hears of the connection only after it started the instrument:
    // the new display takes up the measurement that still waits for its result.
    if (m_run.IsRunning() && m_cycleStarted.load())
        SendModuleEvent(cycle::kStarted, nullptr, nullptr);
}

// Coming to the front shows the last record again, but not during a run, where it would stand in
// for the result being awaited.
void CycMeasImple::Activate(int on)
{
    m_active = on != 0;
    if (m_active && !IsRunning())
        ShowLastRecord();
}

void CycMeasImple::OnFrame(const Utility::SmartPtr<QwLiveFrame>& frame)
{
    m_run.Handle([&] { handleFrame(frame); });
}

// Acts only between a start and the hand-over of its result, and only on cycle frames. Each such
// frame triggers one query of the instrument's state, which leads to a failure notice, more
// waiting or the hand-over.
void CycMeasImple::handleFrame(const Utility::SmartPtr<QwLiveFrame>& frame)
{
    if (!m_cycleStarted.load() || !frame ||
        frame->Header().get(qwdatahdr::current_meas_mode) != terminal::kFrameCycle)
        return;
    int state = -1;
    // With no controller the answer counts as a failed query, so the cycle is reported as failed
    // instead of being waited for without end.
    const int answer = m_controller ? m_controller->GetCycleState(state) : 1;
    if (answer != 0 || state == kInstrumentTimedOut) {
        m_counter = 0;
        // The module hears of the failure on the window's thread.
        QMetaObject::invokeMethod(
            this, [this] { onCycleFailed(); }, Qt::QueuedConnection);
        return;
    }
    if (state != kInstrumentComplete)
        return;
    // The first two complete frames raise the counter to 1 and 2 and are dropped; the third is
    // forwarded.
    if (++m_counter < kFramesBeforeHandOver)
        return;
    {
        const std::scoped_lock lock(m_displayLock);
        ForwardFrame(frame);
    }
    // Disarms the poll, so later frames are ignored until StartMeasure arms it again. The
    // settings' state and the read-only control pane are left as they are; leaveRun resets those.
    m_cycleStarted = false;
    m_counter = 0;
}

void CycMeasImple::onCycleFailed()
{
    SendModuleEvent(cycle::kAbort, nullptr, nullptr);
}

// The controller is fetched before the run is attached, because the first callback rebuilds the
// control pane and asks this controller which elements are installed.
void CycMeasImple::SetSource(void* source)
{
    auto* device = static_cast<IDevice*>(source);
    m_controller = views::AnalyserControllerOf(device);
    m_run.Attach(device, {[this] {
                              ShowLastRecord();
                              RebuildControlPane();
                          },
                          [this](bool wasRunning) {
                              // A measurement the device can no longer finish ends as a stop does: the
                              // module leaves its measuring state (it refused every later settings record
                              // and start) and the control pane is editable again. The instrument is not
                              // told: there is no link to tell it over.
                              if (wasRunning)
                                  SendModuleEvent(cycle::kReset, nullptr, nullptr);
                              leaveRun();
                          }});
}

// An element counts as installed unless a connected device answers that it is not. Without a
// controller, device or connection, or when the query fails, the lists offer every element.
bool CycMeasImple::elementInstalled(int element)
{
    unsigned char installed = 1;
    if (m_controller && m_run.Device() && m_run.Device()->IsConnected() &&
        m_controller->GetElementInstalled(element, &installed) == 0)
        return installed != 0;
    return true;
}

// Makes the tables that turn list positions into codes. A source code is 2e for the voltage and 2e
// + 1 for the current of element e; groups are numbered after all elements. With three elements,
// of which 0 and 2 are installed, and one group, the sources are {0, 1, 4, 5} and the channels {0,
// 2, 3}.
void CycMeasImple::buildMappings()
{
    m_sourceMapping.clear();
    m_elementMapping.clear();
    for (int e = 0; e < ElementCount(); ++e) {
        if (!elementInstalled(e))
            continue;
        m_sourceMapping.push_back(2 * e);
        m_sourceMapping.push_back(2 * e + 1);
        m_elementMapping.push_back(e);
    }
    // Group codes start at the full element count, not at the number installed, so they stay the
    // same when an element is missing.
    for (int g = 0; g < GroupCount(); ++g)
        m_elementMapping.push_back(ElementCount() + g);
}

// Brings the control pane and the settings in line with the elements present now. columnChannel
// holds codes while the pane wants positions: with channels {0, 2, 3}, code 2 becomes position 1,
// and the unlisted code 1 becomes position 0 and is itself rewritten to 0. With an empty mapping
// the stored codes are kept.
void CycMeasImple::RebuildControlPane()
{
    buildMappings();
    std::array<int, CycMeasCtrlView::kRows> functions{}, positions{};
    for (int r = 0; r < CycMeasCtrlView::kRows; ++r) {
        functions[static_cast<std::size_t>(r)] = m_settings.columnFunction[r];
        const auto it =
            std::find(m_elementMapping.begin(), m_elementMapping.end(), m_settings.columnChannel[r]);
        // A channel no longer listed (an element not installed) falls back to the first one.
        const int position =
            it == m_elementMapping.end() ? 0 : static_cast<int>(it - m_elementMapping.begin());
        positions[static_cast<std::size_t>(r)] = position;
        if (!m_elementMapping.empty())
            m_settings.columnChannel[r] = m_elementMapping[static_cast<std::size_t>(position)];
    }
    if (m_ctrl) {
        std::vector<int> installed;
        // Groups are filtered out here because SetElements appends them itself from the group
        // count.
        for (int channel : m_elementMapping)
            if (channel < ElementCount())
                installed.push_back(channel);
        m_ctrl->SetElements(installed, GroupCount());
        m_ctrl->SetSelections(functions, positions);
    }
    SendSettings();
}

// Works on a copy, so m_settings keeps its positions and a second call does not translate them
// twice. With sources {0, 1, 4, 5}, position 2 is sent as 4; a position outside the table is sent
// unchanged. The columns' channels need no translation, since they are already codes.
int CycMeasImple::SendSettings()
{
    CycleSettings copy = m_settings;
    // The view keeps list positions of the source and the trends' elements; the module takes codes.
    const auto map = [](const std::vector<int>& table, std::int32_t position) {
        return position >= 0 && static_cast<std::size_t>(position) < table.size()
                   ? table[static_cast<std::size_t>(position)]
                   : position;
    };
    copy.syncSource = map(m_sourceMapping, copy.syncSource);
    for (int i = 0; i < 7; ++i)
        copy.traceChannel[i] = map(m_elementMapping, copy.traceChannel[i]);
    return SendModuleEvent(cycle::kApplySettings, &copy, nullptr);
}

void CycMeasImple::sendSplitToggle()
{
    // The module lays its frames out again only when the split changes: one record with another split,
    // then the real one.
    const std::int32_t split = m_settings.trendCount;
    // Always differs from the real split: 0 becomes 1, and 1, 2 or 3 becomes 0. Only this altered
    // record is sent here, so the caller must follow with SendSettings to deliver the restored
    // value.
    m_settings.trendCount = split == 0 ? 1 : 0;
    SendSettings();
    m_settings.trendCount = split;
}

void CycMeasImple::SetColumnFunction(int row, int function)
{
    if (row < 0 || row >= 7 || function < 0 || function >= cycle::kFunctionCount)
        return;
    m_settings.columnFunction[row] = function;
    SendSettings();
}

// The position refers to the mapping of the latest buildMappings call, and the code found there is
// what gets stored. The binder is not saved here, nor in SetColumnFunction: the new value reaches
// the store with the next saved ribbon change or when the view is destroyed.
void CycMeasImple::SetColumnElement(int row, int position)
{
    if (row < 0 || row >= 7 || position < 0 || static_cast<std::size_t>(position) >= m_elementMapping.size())
        return;
    m_settings.columnChannel[row] = m_elementMapping[static_cast<std::size_t>(position)];
    SendSettings();
}

// Connects, locks the control pane, configures the instrument, starts it and then tells the
// module. If the connection or the view's start fails, it returns before anything else has
// changed.
void CycMeasImple::StartMeasure()
{
    if (!m_run.Connect() || !m_run.StartView())
        return;
    if (m_ctrl)
        m_ctrl->SetReadOnly(true);
    if (m_controller) {
        m_controller->SetDisplayMode(kViewMode);
        // The instrument takes the source code, as the module does, so the position is translated
        // by the same rule as in SendSettings.
        const std::int32_t source =
            m_settings.syncSource >= 0 &&
                    static_cast<std::size_t>(m_settings.syncSource) < m_sourceMapping.size()
                ? m_sourceMapping[static_cast<std::size_t>(m_settings.syncSource)]
                : m_settings.syncSource;
        m_controller->SetCycleSynchronizeSource(source);
        m_controller->SetCycleSynchronizeSlope(m_settings.syncSlope);
        m_controller->SetCycleTimeout(m_settings.timeout);
        m_controller->SetCycleCount(m_settings.cycleCount);
    }
    // The counter is cleared before the flag is raised, and both before CycleStart: a frame that
    // arrives at once then finds the poll armed and counts from zero.
    m_counter = 0;
    m_cycleStarted = true;
    if (m_controller)
        m_controller->CycleStart();
    SendModuleEvent(cycle::kStarted, nullptr, nullptr);
    m_settings.state = cycle::kMeasuring;
    m_run.SetRunning();
}

void CycMeasImple::StopView()
{
    m_run.StopView();
    leaveRun();
}

// The common end of a run, used both by StopView and when the device is lost. It touches only the
// view's own state; resetting the instrument and the module is left to the callers.
void CycMeasImple::leaveRun()
{
    m_cycleStarted = false;
    m_settings.state = cycle::kStopped;
    if (m_ctrl)
        m_ctrl->SetReadOnly(false);
}

// Unlike the ribbon's stop, this also drops the connection. The instrument and the module are
// reset only if a run is on, and while the link still exists; the view is stopped and disconnected
// in either case.
void CycMeasImple::StopMeasure()
{
    if (m_run.IsRunning()) {
        if (m_controller)
            m_controller->CycleReset();
        SendModuleEvent(cycle::kReset, nullptr, nullptr);
    }
    StopView();
    m_run.Disconnect();
}

void CycMeasImple::resizeEvent(QResizeEvent* event)
{
    CInvokeViewBase::resizeEvent(event);
    placeModule();
}

// Fits the module into the pane, showing scroll bars when the pane is smaller than the module's
// layout. With bars 16 thick, a pane of 1010 x 600 needs the vertical bar; that leaves a width of
// 994, so the horizontal one is needed too. The view is then 994 x 584 and the ranges are 6 and
// 90.
void CycMeasImple::placeModule()
{
    // A bar takes its room from the view; the other bar may then be needed too.
    const int across = m_vertical->sizeHint().width(), down = m_horizontal->sizeHint().height();
    bool horizontal = width() < kLogicalWidth, vertical = height() < kLogicalHeight;
    vertical = vertical || (horizontal && height() - down < kLogicalHeight);
    horizontal = horizontal || (vertical && width() - across < kLogicalWidth);
    const int viewWidth = std::max(0, width() - (vertical ? across : 0));
    const int viewHeight = std::max(0, height() - (horizontal ? down : 0));
    {
        // Setting a range can change a bar's value, and that signal would call this method again
        // before the geometry is complete.
        const QSignalBlocker h(m_horizontal), v(m_vertical);
        m_horizontal->setRange(0, std::max(0, kLogicalWidth - viewWidth));
        m_horizontal->setPageStep(std::max(1, viewWidth));
        m_horizontal->setSingleStep(20);
        m_horizontal->setGeometry(0, viewHeight, viewWidth, down);
        m_horizontal->setVisible(horizontal);
        m_vertical->setRange(0, std::max(0, kLogicalHeight - viewHeight));
        m_vertical->setPageStep(std::max(1, viewHeight));
        m_vertical->setSingleStep(20);
        m_vertical->setGeometry(viewWidth, 0, across, viewHeight);
        m_vertical->setVisible(vertical);
    }
    // Read after the ranges are set, since a narrower range may have pulled the value in. A bar
    // that is not needed counts as 0.
    const int x = horizontal ? m_horizontal->value() : 0, y = vertical ? m_vertical->value() : 0;
    // Left, top, right and bottom in the pane's coordinates. Scrolled fully, the example pane
    // gives {-6, -90, 994, 584}; a pane of 1200 x 800 gives {0, 0, 1200, 800}, so the module grows
    // with a larger pane but never gets smaller than its layout.
    std::int32_t corners[4] = {-x, -y, std::max(viewWidth, kLogicalWidth) - x,
                               std::max(viewHeight, kLogicalHeight) - y};
    SendModuleEvent(cycle::kPlace, corners, nullptr);
    // The module's window is a child of the pane as the bars are: they stay on top of it.
    m_horizontal->raise();
    m_vertical->raise();
}

// Gives -1 both without a list and without a selection; the command handler treats any negative
// position as no choice.
int CycMeasImple::listPosition(int, QAction* control) const
{
    QComboBox* list = views::RibbonComboBox(control);
    return list ? list->currentIndex() : -1;
}

// Start and stop are handled first and return. Other commands change one setting, and then share
// the sending and saving at the end unless their case returns early.
void CycMeasImple::OnRibbonCommand(int id, QAction* control)
{
    if (id == kStart) {
        if (!IsRunning())
            StartMeasure();
        return;
    }
    if (id == kStop) {
        if (!IsRunning())
            return;
        // StopView disarms the frame poll before the instrument is reset, so a frame that arrives
        // in between is not taken for a result.
        StopView();
        if (m_controller)
            m_controller->CycleReset();
        SendModuleEvent(cycle::kReset, nullptr, nullptr);
        return;
    }
    CycleSettings& s = m_settings;
    // Text that is not a whole number, such as "12a", leaves the present value in force.
    const auto editValue = [control](int fallback) {
        QLineEdit* edit = EditOf(control);
        if (!edit)
            return fallback;
        bool ok = false;
        const int v = edit->text().trimmed().toInt(&ok);
        return ok ? v : fallback;
    };
    const int position = listPosition(id, control);
    switch (id) {
    case kSyncSource:
        if (position < 0 || position == s.syncSource)
            return;
        s.syncSource = position;
        m_sourcePosition = position;
        break;
    case kSyncSlope:
        if (position >= 0)
            s.syncSlope = position;
        break;
    case kCycleCount:
        s.cycleCount = std::clamp(editValue(s.cycleCount), 10, 4000);
        // Keeps the selected row within the cycles: with row 50 selected, a count of 30 moves the
        // selection to 30.
        if (s.cycleCount < s.selRow)
            s.selRow = s.cycleCount;
        break;
    case kTimeout:
        s.timeout = std::clamp(editValue(s.timeout), 1, 3600);
        break;
    case kSelectedRow:
        // The inner maximum keeps the upper bound from falling below 1, since std::clamp requires
        // ordered bounds.
        s.selRow = std::clamp(editValue(s.selRow), 1, std::max(1, s.cycleCount));
        break;
    case kDisplayType:
        if (position >= 0)
            s.displayType = position;
        break;
    case kDisplayData:
        if (position >= 0)
            s.trendConfig = position;
        break;
    // Only picks the trend that the next three commands edit, and shows its switch. No setting
    // changes, so nothing is sent or saved.
    case kTrend:
        if (position >= 0) {
            m_selectedTrend = std::clamp(position, 0, 6);
            m_trendEnableChoice = s.traceEnabled[m_selectedTrend] ? 0 : 1;
        }
        return;
    case kTrendEnable:
        if (position >= 0) {
            m_trendEnableChoice = position;
            s.traceEnabled[m_selectedTrend] = position == 0 ? 1 : 0;
        }
        break;
    case kTrendFunction:
        if (position >= 0)
            s.traceFunction[m_selectedTrend] = position;
        break;
    case kTrendElement:
        if (position < 0 || position == s.traceChannel[m_selectedTrend])
            return;
        s.traceChannel[m_selectedTrend] = position;
        m_unitPosition = position;
        break;
    case kFill:
        if (position >= 0)
            s.traceDrawing = position;
        break;
    case kGraticule:
        if (position >= 0)
            s.graticule = position;
        break;
    case kScaleValues:
        if (position >= 0)
            s.scaleValues = position;
        break;
    case kLabels:
        if (position >= 0)
            s.labels = position;
        break;
    case kSplit:
        if (position >= 0)
            s.trendCount = std::clamp(position, 0, 3);
        break;
    default:
        return;
    }
    // During a measurement a change is kept and saved but not sent, except for the selected row.
    // Otherwise the altered split goes out first and the real record follows it.
    if (s.state != cycle::kMeasuring)
        sendSplitToggle();
    if (s.state != cycle::kMeasuring || id == kSelectedRow)
        SendSettings();
    if (m_binder)
        m_binder->Save();
}

// Fills a list only while it is empty, so an update does not disturb entries or a selection
// already there. Source codes are turned back into names: 4 gives U3 and 5 gives I3.
void CycMeasImple::FillRibbonList(int id, QAction* control)
{
    QComboBox* list = views::RibbonComboBox(control);
    if (!list || list->count() > 0)
        return;
    if (id == kSyncSource) {
        buildMappings();
        for (int code : m_sourceMapping)
            list->addItem(QStringLiteral("%1%2").arg(QChar(code % 2 == 0 ? u'U' : u'I')).arg(code / 2 + 1));
    } else if (id == kTrendElement) {
        buildMappings();
        // Trends offer elements but no groups. Groups stand last in the mapping, so leaving them
        // out does not shift the positions that SendSettings looks up.
        for (int channel : m_elementMapping)
            if (channel < ElementCount())
                list->addItem(QStringLiteral("单元%1").arg(channel + 1));
    }
}

void CycMeasImple::UpdateRibbonControl(shell::CommandUpdate* update, QAction* control)
{
    if (!update)
        return;
    const CycleSettings& s = m_settings;
    const bool running = IsRunning();
    // Leaves a list alone while it has the focus, and ignores an index beyond its entries. Signals
    // are blocked so that this change is not taken for a choice by the user.
    const auto select = [control](int index) {
        QComboBox* list = views::RibbonComboBox(control);
        if (list && !list->hasFocus() && index >= 0 && index < list->count() &&
            list->currentIndex() != index) {
            QSignalBlocker blocker(list);
            list->setCurrentIndex(index);
        }
    };
    const auto text = [update, control](int value) {
        QLineEdit* edit = EditOf(control);
        if (edit && edit->hasFocus())
            return;
        update->SetText(std::to_wstring(value));
    };
    bool enabled = !running;
    switch (update->id) {
    case kStart:
        update->Enable(!running);
        return;
    case kStop:
        update->Enable(running);
        return;
    case kSyncSource:
        select(s.syncSource);
        break;
    case kSyncSlope:
        select(s.syncSlope);
        break;
    case kCycleCount:
        text(s.cycleCount);
        break;
    case kTimeout:
        text(s.timeout);
        break;
    case kSelectedRow:
        text(s.selRow);
        // The only setting that stays available during a run; it depends on the display type
        // alone.
        enabled = s.displayType != 1;
        break;
    case kDisplayType:
        select(s.displayType);
        break;
    case kDisplayData:
        select(s.trendConfig);
        break;
    case kTrend:
        select(m_selectedTrend);
        enabled = !running && s.trendConfig != 0;
        break;
    case kTrendEnable:
        select(m_trendEnableChoice);
        enabled = !running && s.trendConfig != 0;
        break;
    case kTrendFunction:
        select(s.traceFunction[m_selectedTrend]);
        // Function and element can be edited only for a trend that is switched on, while the
        // switch itself stays available so that the trend can be turned on again.
        enabled = !running && s.trendConfig != 0 && s.traceEnabled[m_selectedTrend];
        break;
    case kTrendElement:
        select(s.traceChannel[m_selectedTrend]);
        enabled = !running && s.trendConfig != 0 && s.traceEnabled[m_selectedTrend];
        break;
    case kFill:
        select(s.traceDrawing);
        enabled = !running && s.displayType != 0;
        break;
    case kGraticule:
        select(s.graticule);
        enabled = !running && s.displayType != 0;
        break;
    case kScaleValues:
        select(s.scaleValues);
        enabled = !running && s.displayType != 0;
        break;
    case kLabels:
        select(s.labels);
        enabled = !running && s.displayType != 0;
        break;
    case kSplit:
        select(s.trendCount);
        enabled = !running && s.displayType != 0;
        break;
    default:
        return;
    }
    update->Enable(enabled);
}

} // namespace periodpane
