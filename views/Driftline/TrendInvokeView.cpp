/*
 * Turns ribbon commands, pane resizes and device events into calls on one trend engine, whose
 * settings the ribbon reads back. A frame goes from OnData into the engine's buffer and on through
 * a queued ProcessPending to ProcessFrame; m_pending hands that buffer from one thread to the
 * other. SetSource attaches the device, the first Show builds panes and charts, and StartMeasure
 * then connects and clears the traces before storage starts. Charts live inside the panes, so the
 * engine has to release them before a pane is deleted.
 */
#include "views/Driftline/TrendInvokeView.h"

#include "app/device/IDevController.h"
#include "app/device/IQwInfo.h"
#include "app/device/QwInfoLayout.h"
#include "app/sdk/IDevice.h"
#include "chart/IChartform.h"
#include "compat/ui/Ribbon.h"
#include "views/Driftline/TrendCtrlView.h"
#include "views/host/DisplayMode.h"
#include "views/host/ViewParts.h"
#include "views/host/PluginApp.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMetaObject>
#include <QResizeEvent>

#include <algorithm>

namespace driftline {

namespace {

// Byte of the device information of kind 2 that asks for a pass through display mode 0 first.
constexpr std::size_t kModeDetourByte = 9;

QCheckBox* CheckOf(QAction* control)
{
    compat::ui::RibbonControl* ribbon = compat::ui::RibbonControl::FromAction(control);
    return ribbon ? ribbon->CheckBox() : nullptr;
}

// Ribbon command -> engine setting.
int SettingOf(int id)
{
    switch (id) {
    case CTrendInvokeView::kScreens:
        return trend::kScreenIndex;
    case CTrendInvokeView::kTimeBase:
        return trend::kTimeBase;
    case CTrendInvokeView::kPointMode:
        return trend::kPointMode;
    case CTrendInvokeView::kGraticule:
        return trend::kGraticule;
    case CTrendInvokeView::kShowLabels:
        return trend::kShowLabels;
    case CTrendInvokeView::kScaleValues:
        return trend::kScaleValues;
    case CTrendInvokeView::kAutoScale:
        return trend::kAutoScale;
    case CTrendInvokeView::kFollowTime:
        return trend::kFollowTime;
    // Setting codes start at 1, so 0 marks a command that is no engine setting, and callers test
    // the result as a condition.
    default:
        return 0;
    }
}

} // namespace

CTrendInvokeView::CTrendInvokeView() : m_engine(std::make_unique<trend::CQwSubdisplay>())
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CTrendInvokeView::~CTrendInvokeView()
{
    // The device subscriptions end while the engine still exists, because OnConnected and OnData
    // call into it.
    LeaveDevice(nullptr);
    // The charts live in the panes: the engine releases them (and saves the settings) before the panes go.
    m_engine.reset();
}

bool CTrendInvokeView::QueryInterface(int id, void** out)
{
    // Each interface is a base with its own address inside the object, so the pointer must be cast
    // to that base before its type is lost in the void pointer.
    return views::AnswerPart(id, out,
                             {{IID_DISPLAY, static_cast<IQw750Display*>(this)},
                              {IID_VIEW, static_cast<IAnalysis*>(this)},
                              {IID_ANALYSIS, static_cast<IAnalysis*>(this)},
                              {IID_TOOLBAR, static_cast<IToolbar*>(this)}});
}

void CTrendInvokeView::SetControlPane(QWidget* control)
{
    LivePane::SetControlPane(control);
    // Null when the pane is of another type, which is why each use of m_ctrl is tested first.
    m_ctrl = dynamic_cast<TrendCtrlView*>(control);
}

void CTrendInvokeView::LeaveDevice(IBase* view)
{
    m_run.Leave(view);
}

void CTrendInvokeView::SetSource(void* source)
{
    auto* device = static_cast<IDevice*>(source);
    // The controller and the run are set for a null device too, so those of the previous device do
    // not linger; only the storage binding and the posted connection are skipped.
    m_controller = views::AnalyserControllerOf(device);
    m_run.Attach(device, {[this] { OnConnected(); },
                          [this](bool) {
                              if (m_ctrl)
                                  m_ctrl->SetLocked(false);
                          }});
    if (!device)
        return;
    m_storageRun.Bind(device, kViewName);
    m_run.PostConnectedIfConnected();
}

void CTrendInvokeView::ReadDeviceFacts()
{
    if (!m_info)
        return;
    const auto general = m_info->GetGeneralInfo();
    const auto elements = records::get(general, device::layout::general::kChannel);
    // A count outside 1 to 7 becomes 7 rather than the nearest limit, so both 0 and 9 give 7.
    // Groups and motors are clamped instead: 9 groups give 3, and 0 stays 0.
    m_elements = elements >= 1 && elements <= 7 ? static_cast<int>(elements) : 7;
    const auto groups = records::get(general, device::layout::general::kWiringGroups);
    m_groups = std::clamp(static_cast<int>(groups), 0, 3);
    const auto motors = records::get(general, device::layout::general::kGroupCount);
    m_motors = std::clamp(static_cast<int>(motors), 0, 4);
}

bool CTrendInvokeView::ElementInstalled(int element) const
{
    // With no connected device, or when the query returns non-zero, the answer is true whatever
    // the index. The range test below applies only to a real answer, where it keeps the index
    // inside the eight flags.
    if (!m_run.Device() || !m_run.Device()->IsConnected() || !m_controller)
        return true;
    std::uint8_t flags[8] = {};
    if (m_controller->GetElementInstalledList(flags, 8) != 0)
        return true;
    return element >= 0 && element < 8 && flags[element] != 0;
}

void CTrendInvokeView::OnConnected()
{
    ReadDeviceFacts();
    if (m_info)
        m_engine->AttachInfo(m_info);
    if (m_ctrl)
        m_ctrl->RefreshLists();
}

void CTrendInvokeView::Show(IQwInfo* info)
{
    m_info = info;
    ReadDeviceFacts();
    m_engine->AttachInfo(info);
    // Show may come again with other information: that is attached every time, but panes and
    // charts are built only once.
    if (!m_built) {
        m_built = true;
        for (int n = 0; n < m_engine->ScreenCount(); ++n) {
            m_panes[n] = new QWidget(this);
            m_panes[n]->show();
        }
        LayoutPanes();
        // Both functions read the members when called, so panes made later by ChooseScreens and a
        // rate read by a later StartMeasure reach the engine without being handed over again.
        m_engine->BuildScreens([this](int n) { return m_panes[n]; }, [this] { return m_rateMs.load(); });
    }
    if (m_ctrl)
        m_ctrl->Fill();
}

void CTrendInvokeView::OnData(const void* bytes, int length)
{
    m_run.Handle([&] {
        // The exchange tests and sets the flag in one step. An old value of true means the
        // engine's buffer still belongs to the waiting frame; otherwise this call owns it until
        // ProcessPending clears the flag.
        if (m_pending.exchange(true)) {
            m_dropped.fetch_add(1);
            return;
        }
        m_engine->CopyFrame(bytes, length);
        QMetaObject::invokeMethod(
            this, [this] { ProcessPending(); }, Qt::QueuedConnection);
    });
}

void CTrendInvokeView::ProcessPending()
{
    // A frame queued before a stop is not plotted, but the flag is cleared all the same, or every
    // later frame would be dropped. It is cleared last because the engine uses its buffer until
    // ProcessFrame returns.
    if (m_run.IsRunning())
        m_engine->ProcessFrame();
    m_pending.store(false);
}

void CTrendInvokeView::ChooseScreens(int index)
{
    if (index < 0 || index >= trend::kMaxScreens || index == m_engine->ScreenCount() - 1 || !m_built)
        return;
    const int count = index + 1;
    // New panes must exist before the engine changes its count, since it asks for their windows.
    // Going from one screen to three (index 2) makes panes 1 and 2 here, and the loop further down
    // starts at 3.
    for (int n = 1; n < count; ++n)
        if (!m_panes[n]) {
            m_panes[n] = new QWidget(this);
            m_panes[n]->show();
        }
    // The engine lets go of the dropped screens' charts before their panes go.
    m_engine->ChangeSetting(0, trend::kScreenIndex, index);
    for (int n = count; n < trend::kMaxScreens; ++n) {
        delete m_panes[n];
        m_panes[n] = nullptr;
    }
    LayoutPanes();
    if (m_ctrl)
        m_ctrl->RebuildScreenLists();
}

void CTrendInvokeView::LayoutPanes()
{
    const int count = std::max(1, m_engine->ScreenCount());
    const int w = width(), h = height();
    for (int n = 0; n < count; ++n)
        if (m_panes[n]) {
            // Multiplying before dividing makes each bottom edge the next top edge, so rounding
            // leaves no gap: a height of 100 with three screens gives edges 0, 33, 66 and 100.
            const int top = h * n / count;
            const int bottom = h * (n + 1) / count;
            m_panes[n]->setGeometry(0, top, w, bottom - top);
            if (auto* c = m_engine->Chart(n)) {
                if (QWidget* window = c->GetHwnd())
                    window->setGeometry(0, 0, w, bottom - top);
            }
        }
}

void CTrendInvokeView::resizeEvent(QResizeEvent* event)
{
    LivePane::resizeEvent(event);
    LayoutPanes();
}

void CTrendInvokeView::StartMeasure()
{
    if (!m_run.Connect() || !m_run.StartView())
        return;
    std::uint32_t rate = 0;
    // When the rate cannot be read the last one stays; at first that is 0, which the engine takes
    // as unknown.
    if (m_controller && m_controller->GetRate(rate) == 0)
        m_rateMs.store(rate);
    m_run.SetRunning();
    // Frames are plotted by this thread's event loop, so none gets in between the running mark and
    // this clear.
    m_engine->ChangeSetting(0, trend::kClear, 0);
    if (m_ctrl)
        m_ctrl->SetLocked(true);
    views::EnterDisplayMode(m_run.Device(), m_controller, kModeDetourByte, kViewMode);
    // Values and waveforms are stored; live reading goes on when the instrument refuses to store.
    m_storageRun.Start(true);
}

void CTrendInvokeView::Stop()
{
    m_storageRun.Stop(this, true, [this] {
        StopView();
        m_run.Disconnect();
    });
}

void CTrendInvokeView::StopView()
{
    m_run.StopView();
    if (m_ctrl)
        m_ctrl->SetLocked(false);
}

void CTrendInvokeView::StopMeasure()
{
    Stop();
    // Cleared after the stop, when a frame still queued is no longer plotted. The ribbon's stop
    // leaves the traces on screen.
    m_engine->ChangeSetting(0, trend::kClear, 0);
}

void CTrendInvokeView::OnCommand(int id, void*, IToolbarCallback* bars)
{
    QAction* control = bars ? bars->FindControl(id) : nullptr;
    switch (id) {
    case kStart:
        StartMeasure();
        return;
    case kStop:
        Stop();
        return;
    case kStorage:
        m_storageRun.SetWanted(!m_storageRun.Wanted());
        if (QCheckBox* box = CheckOf(control))
            box->setChecked(m_storageRun.Wanted());
        return;
    case kStoreContent:
        if (QComboBox* list = views::RibbonComboBox(control);
            list && list->currentIndex() >= 0 && list->currentIndex() <= 2)
            m_storeContent = list->currentIndex();
        return;
    case kClear:
        m_engine->ChangeSetting(0, trend::kClear, 0);
        return;
    case kScreens:
        // Goes through ChooseScreens and not straight to the engine, because panes must be made
        // before the engine's change and deleted after it.
        if (QComboBox* list = views::RibbonComboBox(control))
            ChooseScreens(list->currentIndex());
        return;
    case kShowLabels:
    case kScaleValues:
    case kAutoScale:
    case kFollowTime: {
        const int setting = SettingOf(id);
        m_engine->ChangeSetting(0, setting, m_engine->ReadSetting(0, setting) == 0 ? 1 : 0);
        return;
    }
    default:
        if (const int setting = SettingOf(id))
            if (QComboBox* list = views::RibbonComboBox(control))
                m_engine->ChangeSetting(0, setting, list->currentIndex());
        return;
    }
}

void CTrendInvokeView::OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars)
{
    if (!update)
        return;
    QAction* control = bars ? bars->FindControl(update->id) : nullptr;
    if (views::UpdateStartStop(*update, IsRunning()))
        return;
    switch (update->id) {
    case kStorage:
        update->Enable(!IsRunning());
        update->SetCheck(m_storageRun.Wanted() ? 1 : 0);
        return;
    case kStoreContent:
        update->Enable(!IsRunning());
        return;
    default:
        break;
    }
    const int setting = SettingOf(update->id);
    if (!setting)
        return;
    const int value = static_cast<int>(m_engine->ReadSetting(0, setting));
    if (QComboBox* list = views::RibbonComboBox(control)) {
        // A list that has the focus is left alone, so that an update does not undo a choice the
        // user is making.
        if (!list->hasFocus() && list->currentIndex() != value)
            list->setCurrentIndex(value);
    } else {
        update->SetCheck(value);
    }
}

} // namespace driftline
