/*
 * Ties the FFT module's settings, reached through m_invoker, to the control pane, the ribbon and
 * the connected instrument. Attach binds the invoker and queues the building of the pane;
 * SetSource brings the device and its controller, and a new connection then refreshes the
 * installed elements and the source lists. Ribbon commands write settings, and the update pass
 * reads them back and carries a changed point count to the instrument. The lists leave out missing
 * elements, so a place in a list is translated to the module's number before it is written.
 */
#include "views/Spectrapane/SpectraInvokeView.h"

#include "app/device/IDevController.h"
#include "app/sdk/IDevice.h"
#include "compat/ui/Ribbon.h"
#include "views/Spectrapane/FftControlView.h"
#include "views/host/DisplayMode.h"
#include "views/host/PluginApp.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include <cmath>
#include <cstdio>

namespace spectrapane {

namespace {

// Byte of the device information of kind 2 that asks for a pass through display mode 0 before the view's
// own mode.
constexpr std::size_t kModeDetourByte = 80;

// Null when the action has no ribbon control, no widget or no line edit inside it; the callers
// test for it.
QLineEdit* EditOf(QAction* control)
{
    compat::ui::RibbonControl* ribbon = compat::ui::RibbonControl::FromAction(control);
    return ribbon && ribbon->Widget() ? ribbon->Widget()->findChild<QLineEdit*>() : nullptr;
}

// The ribbon lists of one setting each, with the module's setting they show.
int SettingOfList(int id)
{
    switch (id) {
    case CSpectraInvokeView::kWindow:
        return CFftCfgInvoker::kWindow;
    case CSpectraInvokeView::kVerticalScale:
        return CFftCfgInvoker::kVerticalScale;
    case CSpectraInvokeView::kFill:
        return CFftCfgInvoker::kInterpolation;
    case CSpectraInvokeView::kGraticule:
        return CFftCfgInvoker::kGraticule;
    case CSpectraInvokeView::kSpectrumType:
        return CFftCfgInvoker::kSpectrumType;
    case CSpectraInvokeView::kTriggerMode:
        return CFftCfgInvoker::kTriggerMode;
    case CSpectraInvokeView::kTriggerSlope:
        return CFftCfgInvoker::kTriggerSlope;
    default:
        return -1;
    }
}

std::wstring Wide(const char* text)
{
    return QString::fromUtf8(text).toStdWString();
}

} // namespace

CSpectraInvokeView::CSpectraInvokeView()
    : LiveInvokeView("Specula.dll", 11, AttachRecord::AsGiven, kViewName, kViewMode)
{
}

CSpectraInvokeView::~CSpectraInvokeView()
{
    StopMeasure();
}

void CSpectraInvokeView::SetControlPane(QWidget* control)
{
    LivePane::SetControlPane(control);
    // Null for a pane of another type; the uses of m_ctrl below test for it.
    m_ctrl = dynamic_cast<CFFTControlView*>(control);
}

// An element number outside the array counts as installed, so it is not hidden from the lists.
bool CSpectraInvokeView::isInstalled(int element) const
{
    return element < 0 || element >= kMaxElements || m_installed[static_cast<std::size_t>(element)] == 1;
}

void CSpectraInvokeView::refreshInstalled()
{
    // Every element counts as installed until a connected instrument says otherwise, so without
    // one the lists show them all.
    m_installed.fill(1);
    if (!m_connected || !m_controller)
        return;
    const int elements = ElementCount() > 0 ? ElementCount() : LastRecord() ? LastRecord()->channel() : 0;
    for (int e = 0; e < elements && e < kMaxElements; ++e)
        m_controller->GetElementInstalled(e, &m_installed[static_cast<std::size_t>(e)]);
}

// The module numbers sources as U, I, P and Q of each element, then speed, torque and a P and a Q
// sum per group. With 4 elements and 2 groups count is 22: 6 is P2, 16 Speed, 17 Torque and 21
// QΣB. Each call rebuilds m_sourceMap, whose place k holds the number of entry k; with element 2
// missing, place 4 holds 8, which is U3.
std::vector<CSpectraInvokeView::SourceEntry> CSpectraInvokeView::SourceList()
{
    const int elements = ElementCount() > 0 ? ElementCount() : LastRecord() ? LastRecord()->channel() : 0;
    const int groups = GroupCount() > 0 ? GroupCount()
                       : LastRecord()   ? static_cast<int>(LastRecord()->get(qwinfo::max_element_group))
                                        : 0;
    std::vector<SourceEntry> list;
    m_sourceMap.clear();
    const int count = 4 * elements + 2 + 2 * groups;
    for (int i = 0; i < count; ++i) {
        if (m_connected && i < 4 * elements && !isInstalled(i / 4))
            continue;
        std::string name;
        if (i < 4 * elements) {
            const char letters[] = {'U', 'I', 'P', 'Q'};
            name = std::string(1, letters[i % 4]) + std::to_string(i / 4 + 1);
        } else if (i == 4 * elements) {
            name = "Speed";
        } else if (i == 4 * elements + 1) {
            name = "Torque";
        } else {
            const int k = i - 4 * elements - 2;
            name = std::string(k % 2 == 0 ? "PΣ" : "QΣ") + static_cast<char>('A' + k / 2);
        }
        list.push_back({name, i});
        m_sourceMap.push_back(i);
    }
    return list;
}

// Looks m_sourceMap up in reverse, filling it first if no list has been made yet; -1 for a number
// that is not listed.
int CSpectraInvokeView::SourcePositionOf(int index)
{
    if (m_sourceMap.empty())
        SourceList();
    for (std::size_t k = 0; k < m_sourceMap.size(); ++k)
        if (m_sourceMap[k] == index)
            return static_cast<int>(k);
    return -1;
}

// Trigger sources have a numbering of their own, two per element: U3 is 4 and I3 is 5, whichever
// elements are left out. ExtClk is -1 and is listed even with no elements.
std::vector<CSpectraInvokeView::SourceEntry> CSpectraInvokeView::TriggerSourceList()
{
    const int elements = ElementCount() > 0 ? ElementCount() : LastRecord() ? LastRecord()->channel() : 0;
    std::vector<SourceEntry> list;
    for (int e = 0; e < elements; ++e) {
        if (m_connected && !isInstalled(e))
            continue;
        list.push_back({"U" + std::to_string(e + 1), 2 * e});
        list.push_back({"I" + std::to_string(e + 1), 2 * e + 1});
    }
    list.push_back({"ExtClk", -1});
    return list;
}

// The code -1 finds ExtClk, the last entry; a result of -1 means that the code is not listed.
int CSpectraInvokeView::TriggerPositionOf(int code)
{
    const std::vector<SourceEntry> list = TriggerSourceList();
    for (std::size_t k = 0; k < list.size(); ++k)
        if (list[k].index == code)
            return static_cast<int>(k);
    return -1;
}

// Formats 1 and 2 split into two and four screens; any other value counts as one.
int CSpectraInvokeView::GraphCount()
{
    const int format = m_invoker.GetFormat();
    return format == 1 ? 2 : format == 2 ? 4 : 1;
}

std::string CSpectraInvokeView::TraceLabel(int trace)
{
    // A label keeps up to 128 characters of UTF-8, up to four bytes each.
    char buffer[4 * 128 + 1] = {};
    std::uint32_t length = sizeof buffer;
    return m_invoker.GetText(trace, buffer, length) ? std::string(buffer) : std::string();
}

// For the source setting, value is a place in the list, translated through m_sourceMap and dropped
// when out of range; for other settings it is written as given.
void CSpectraInvokeView::ChangeTrace(int trace, int setting, int value)
{
    if (setting == CFftCfgInvoker::kSource) {
        if (m_sourceMap.empty())
            SourceList();
        if (value < 0 || value >= static_cast<int>(m_sourceMap.size()))
            return;
        value = m_sourceMap[static_cast<std::size_t>(value)];
    }
    m_invoker.WriteOfTrace(setting, trace, value);
}

void CSpectraInvokeView::ChangeLabel(int trace, const std::string& label)
{
    m_invoker.SetText(trace, label.c_str());
    m_invoker.Apply(CFftCfgInvoker::kLabel, trace);
}

// Applied only when the module takes the zoom; false makes the control pane put the module's value
// back in the cell.
bool CSpectraInvokeView::ChangeZoom(int trace, double zoom)
{
    if (!m_invoker.SetIndexedReal(trace, zoom))
        return false;
    m_invoker.Apply(CFftCfgInvoker::kZoom, trace);
    return true;
}

// Queued, so it runs later on the view's own thread, whichever thread the caller is on, and is
// dropped if the view has gone. The installed flags are read first because SourceList filters by
// them, and the selections last because they are places in the refilled lists.
void CSpectraInvokeView::refillPane()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            refreshInstalled();
            if (m_ctrl) {
                m_ctrl->FillSources();
                m_ctrl->ReadSourcesAndPositions();
            }
        },
        Qt::QueuedConnection);
}

int CSpectraInvokeView::Attach(const void* hostTable, QwInfo* info)
{
    const int attached = CInvokeViewBase::Attach(hostTable, info);
    if (Display())
        BindSettings(m_invoker);
    // BuildRows reads the settings to fill its cells, so it is queued after the binding above.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_ctrl)
                m_ctrl->BuildRows();
        },
        Qt::QueuedConnection);
    return attached;
}

void CSpectraInvokeView::SetSource(void* source)
{
    if (!source)
        return;
    // The pointer must have been made from an IDevice*, as a cast from void* adjusts nothing.
    auto* device = static_cast<IDevice*>(source);
    m_run.Attach(device, {[this] { OnConnection(true); },
                          [this](bool) {
                              m_connected = false;
                              refillPane();
                          }});
    m_controller = views::AnalyserControllerOf(device);
    // Takes the state the device is in now; the callbacks above report later changes.
    OnConnection(device->IsConnected());
}

// Only the step from not connected to connected passes the first test. With connected false the
// flag becomes false; a repeated true leaves it true and returns, so the lists are not filled
// again.
void CSpectraInvokeView::OnConnection(bool connected)
{
    if (!connected || m_connected) {
        m_connected = connected && m_connected;
        return;
    }
    ShowLastRecord();
    // What a newly connected instrument computes is not known here: the next update pass tells it.
    m_instrumentPoints = -1;
    m_connected = true;
    refillPane();
}

// The order matters: the connection comes first, then the point count, then the reading, and the
// display mode last. The count is set directly here rather than through m_fftSet, so the call has
// returned before StartView; noting it in m_instrumentPoints keeps SyncPoints from sending it
// again.
void CSpectraInvokeView::StartMeasure()
{
    if (!m_run.Connect())
        return;
    // The instrument computes the points the module draws.
    if (m_controller && m_invoker.IsBound()) {
        m_instrumentPoints = m_invoker.GetPoints() == 1 ? 1 : 0;
        m_controller->SetDisplayFftPoint(m_instrumentPoints == 1 ? 200000 : 20000);
    }
    // A reading the device refuses (another view holds it in another mode) leaves the view nothing to
    // keep the connection for: it lets it go, so that the link closes once every other requester has.
    if (!m_run.StartView()) {
        m_run.Disconnect();
        return;
    }
    m_run.SetRunning();
    views::EnterDisplayMode(m_run.Device(), m_controller, kModeDetourByte, kViewMode);
}

// Option 1 means 200000 points and any other 20000. Noting the option before the request goes out
// makes the next SyncPoints find no difference, so a choice is sent once.
void CSpectraInvokeView::sendPoints(int option)
{
    m_instrumentPoints = option == 1 ? 1 : 0;
    m_fftSet.Start(m_controller, m_instrumentPoints == 1 ? 200000 : 20000);
}

// The module takes the choice with or without an instrument; one made while disconnected reaches
// the instrument later, through StartMeasure or SyncPoints.
void CSpectraInvokeView::ChoosePoints(int option)
{
    m_invoker.SetPoints(option);
    if (m_controller && m_run.Device() && m_run.Device()->IsConnected())
        sendPoints(option);
}

void CSpectraInvokeView::SyncPoints()
{
    if (!m_controller || !m_run.Device() || !m_connected || !m_run.Device()->IsConnected() ||
        !m_invoker.IsBound())
        return;
    const int option = m_invoker.GetPoints() == 1 ? 1 : 0;
    // After a new connection m_instrumentPoints is -1, which equals neither option, so the first
    // pass with a bound module sends the count.
    if (option == m_instrumentPoints)
        return;
    sendPoints(option);
}

// Rebuilds the trigger list only when its names differ, and not while it has the focus, so that an
// update pass does not disturb a choice being made.
void CSpectraInvokeView::FillRibbonList(int id, QAction* control)
{
    if (id != kTriggerSource)
        return;
    QComboBox* list = views::RibbonComboBox(control);
    if (!list || list->hasFocus())
        return;
    const std::vector<SourceEntry> sources = TriggerSourceList();
    bool same = list->count() == static_cast<int>(sources.size());
    for (int k = 0; same && k < list->count(); ++k)
        same = list->itemText(k) == QString::fromStdString(sources[static_cast<std::size_t>(k)].name);
    if (same)
        return;
    // clear and the first addItem change the current index; unblocked, their signals could be
    // taken for a choice. UpdateRibbonControl selects the module's entry.
    QSignalBlocker blocker(list);
    list->clear();
    for (const SourceEntry& e : sources)
        list->addItem(QString::fromStdString(e.name));
}

void CSpectraInvokeView::UpdateRibbonControl(shell::CommandUpdate* update, QAction* control)
{
    if (!update)
        return;
    // The instrument's hardware trigger is set on the instrument; its group stays out of the ribbon.
    if (Bars())
        Bars()->ShowGroup(kTriggerGroup, false);
    // An index of -1, as for an unlisted trigger source, changes nothing, and the blocked signals
    // keep a shown value from being written back as a choice.
    const auto select = [control](int index) {
        QComboBox* list = views::RibbonComboBox(control);
        if (list && !list->hasFocus() && index >= 0 && index < list->count() &&
            list->currentIndex() != index) {
            QSignalBlocker blocker(list);
            list->setCurrentIndex(index);
        }
    };
    const auto text = [update, control](const char* value) {
        QLineEdit* edit = EditOf(control);
        if (edit && edit->hasFocus())
            return;
        if (!edit || edit->text() != QString::fromUtf8(value))
            update->SetText(Wide(value));
    };
    char value[64];
    if (const int setting = SettingOfList(update->id); setting >= 0) {
        update->Enable(m_invoker.IsBound());
        select(m_invoker.GetInt(static_cast<std::uint32_t>(setting)));
        return;
    }
    if (views::UpdateStartStop(*update, IsRunning()))
        return;
    switch (update->id) {
    case kSingle:
    case kDual:
    case kQuad:
        update->Enable(m_invoker.IsBound());
        // The three ids must follow each other in the order of the formats: kQuad - kSingle is 2,
        // for which GraphCount gives 4.
        update->SetCheck(m_invoker.GetFormat() == update->id - kSingle ? 1 : 0);
        // The module's own format menu changes the number of screens without the ribbon: the pane's
        // positions follow here, so that every screen can be chosen and each trace shows its own.
        if (m_ctrl && m_ctrl->IsBuilt() && m_ctrl->PositionCount() != GraphCount())
            m_ctrl->RefillPositions(GraphCount());
        break;
    case kPoints20K:
    case kPoints200K:
        // The update pass runs over the ribbon regularly: it carries a change made in the module's own
        // points dialog to the instrument.
        if (update->id == kPoints20K)
            SyncPoints();
        update->Enable(m_invoker.IsBound());
        update->SetCheck(m_invoker.GetPoints() == update->id - kPoints20K ? 1 : 0);
        break;
    case kRangeStart:
    case kRangeEnd: {
        int start = 0, end = 0;
        m_invoker.GetPair(CFftCfgInvoker::kRange, start, end);
        std::snprintf(value, sizeof value, "%d", update->id == kRangeStart ? start : end);
        text(value);
        break;
    }
    case kScaleValue:
        update->SetCheck(m_invoker.GetInt(CFftCfgInvoker::kScaleValue) != 0 ? 1 : 0);
        break;
    case kTriggerSource:
        select(TriggerPositionOf(m_invoker.GetInt(CFftCfgInvoker::kTriggerSource)));
        break;
    case kTriggerLevel:
        std::snprintf(value, sizeof value, "%g",
                      static_cast<double>(m_invoker.GetReal(CFftCfgInvoker::kTriggerLevel)));
        text(value);
        break;
    case kTraceZoom: {
        double zoom = 1;
        m_invoker.GetIndexedReal(m_currentTrace, zoom);
        std::snprintf(value, sizeof value, "%.1f", zoom);
        text(value);
        break;
    }
    default:
        break;
    }
}

void CSpectraInvokeView::OnRibbonCommand(int id, QAction* control)
{
    if (control && !control->isEnabled())
        return;
    QComboBox* list = views::RibbonComboBox(control);
    const int position = list ? list->currentIndex() : -1;
    const auto editText = [control]() -> QString {
        QLineEdit* edit = EditOf(control);
        return edit ? edit->text().trimmed() : QString();
    };
    if (const int setting = SettingOfList(id); setting >= 0) {
        if (position >= 0)
            m_invoker.Write(setting, position);
        return;
    }
    switch (id) {
    case kStart:
        StartMeasure();
        break;
    case kStop:
        StopView();
        break;
    case kSingle:
    case kDual:
    case kQuad:
        // Choosing the present format again does nothing. A new one is set before RefillPositions,
        // as GraphCount reads it back from the module.
        if (m_invoker.GetFormat() != id - kSingle) {
            m_invoker.SetFormat(id - kSingle);
            if (m_ctrl)
                m_ctrl->RefillPositions(GraphCount());
        }
        break;
    case kPoints20K:
    case kPoints200K:
        ChoosePoints(id - kPoints20K);
        break;
    case kTraceList:
        if (position >= 0 && position < CFFTControlView::kTraces)
            m_currentTrace = position;
        break;
    case kTraceShown:
        m_invoker.WriteOfTrace(CFftCfgInvoker::kShown, m_currentTrace,
                               m_invoker.GetOfTrace(CFftCfgInvoker::kShown, m_currentTrace) != 0 ? 0 : 1);
        break;
    case kTraceSource:
        if (position >= 0) {
            m_sourcePosition = position;
            ChangeTrace(m_currentTrace, CFftCfgInvoker::kSource, position);
        }
        break;
    case kTraceGraph:
        if (position >= 0)
            m_invoker.WriteOfTrace(CFftCfgInvoker::kGraph, m_currentTrace, position);
        break;
    case kTraceLabel:
        ChangeLabel(m_currentTrace, editText().toStdString());
        break;
    case kRangeStart:
    case kRangeEnd: {
        bool ok = false;
        const double typed = editText().toDouble(&ok);
        int start = 0, end = 0;
        // Start and end are written together, so the end that was not typed must be known; if the
        // pair cannot be read, nothing is written.
        if (!m_invoker.GetPair(CFftCfgInvoker::kRange, start, end))
            break;
        // The upper limit keeps the cast inside the range of int; infinity and NaN fail the test.
        if (ok && std::isfinite(typed) && typed >= 0 && typed <= 1e9) {
            // A typed 12.9 is line 12.
            (id == kRangeStart ? start : end) = static_cast<int>(typed);
            m_invoker.SetPair(CFftCfgInvoker::kWrite + CFftCfgInvoker::kRange, start, end);
            m_invoker.Apply(CFftCfgInvoker::kRange);
            m_invoker.GetPair(CFftCfgInvoker::kRange, start, end);
        }
        // The module keeps the range within the point count and at least 10 lines wide. The edit keeps
        // the focus after Return, and the update pass leaves a focused edit alone: it shows the line kept
        // (or the one before a text that is no line) here, not what was typed.
        if (QLineEdit* edit = EditOf(control))
            edit->setText(QString::number(id == kRangeStart ? start : end));
        break;
    }
    case kScaleValue:
        m_invoker.Write(CFftCfgInvoker::kScaleValue,
                        m_invoker.GetInt(CFftCfgInvoker::kScaleValue) != 0 ? 0 : 1);
        break;
    case kTriggerSource: {
        // The list's position is the module's source only while every element is listed: the module's
        // numbering is written, so that a missing element shifts nothing.
        const std::vector<SourceEntry> sources = TriggerSourceList();
        if (position < 0 || position >= static_cast<int>(sources.size()))
            break;
        // With element 2 missing, position 2 is U3 and 4 is written.
        m_invoker.Write(CFftCfgInvoker::kTriggerSource, sources[static_cast<std::size_t>(position)].index);
        break;
    }
    case kTriggerLevel: {
        bool ok = false;
        const float level = editText().toFloat(&ok);
        // An empty text, "inf" or "nan" stops here, so the module's level stays as it was.
        if (!ok || !std::isfinite(level))
            break;
        m_invoker.SetReal(CFftCfgInvoker::kWrite + CFftCfgInvoker::kTriggerLevel, level);
        m_invoker.Apply(CFftCfgInvoker::kTriggerLevel);
        break;
    }
    default:
        break;
    }
}

} // namespace spectrapane
