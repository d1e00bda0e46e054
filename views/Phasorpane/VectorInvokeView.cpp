/*
 * Translates the view's commands into writes on the module's settings channel and ties the live
 * run to the display mode. Scalings and groups are kept per diagram, so Address has to choose the
 * diagram before they are read or written, and each write is followed by Apply. Changes to groups,
 * diagrams, the numeric list or the size also arm one timer, whose expiry applies the numeric
 * setting again.
 */
#include "views/Phasorpane/VectorInvokeView.h"

#include "app/device/IDevController.h"
#include "app/sdk/IDevice.h"
#include "base/SmartPtr.h"
#include "views/Phasorpane/VectorCtrlView.h"
#include "views/host/DisplayMode.h"
#include "views/host/PluginApp.h"

#include <QAction>
#include <QComboBox>
#include <QTimerEvent>

#include "compat/ui/Ribbon.h"

namespace phasorpane {

namespace {

// Byte of the device information of kind 2 that asks for a pass through display mode 0 before the view's
// own mode.
constexpr std::size_t kModeDetourByte = 80;

} // namespace

bool CVectorCfgInvoker::GetNumeric()
{
    // Starts at 0 so that the answer is false if the call leaves the byte untouched.
    std::uint8_t value = 0;
    Call(kNumeric, &value, sizeof value);
    return value != 0;
}

void CVectorCfgInvoker::SetNumeric(bool on)
{
    std::uint8_t value = on ? 1 : 0;
    Call(kWrite + kNumeric, &value, sizeof value);
}

CVectorInvokeView::CVectorInvokeView()
    : LiveInvokeView("Arrowfield.dll", 2, AttachRecord::AsGiven, kViewName, kViewMode)
{
}

CVectorInvokeView::~CVectorInvokeView() = default;

void CVectorInvokeView::SetControlPane(QWidget* control)
{
    LivePane::SetControlPane(control);
    // Another kind of widget gives null here; ReadBackScaling then still reads but shows nothing.
    m_ctrl = dynamic_cast<VectorCtrlView*>(control);
}

void CVectorInvokeView::Address(int diagram)
{
    m_invoker.SetCurrent(diagram);
    m_invoker.Apply(CVectorCfgInvoker::kCurrent);
}

int CVectorInvokeView::Attach(const void* hostTable, QwInfo* info)
{
    // The base goes first: the settings can only be bound once there is a display. The writes
    // below go through that binding.
    const int attached = CInvokeViewBase::Attach(hostTable, info);
    if (Display())
        BindSettings(m_invoker);
    // Both diagrams on the first group, both shown.
    Address(0);
    m_invoker.SetObject(0);
    m_invoker.Apply(CVectorCfgInvoker::kObject);
    Address(1);
    m_invoker.SetObject(0);
    m_invoker.Apply(CVectorCfgInvoker::kObject);
    m_invoker.SetFormat(2);
    m_invoker.Apply(CVectorCfgInvoker::kFormat);
    ReadBackScaling(0);
    ReadBackScaling(1);
    return attached;
}

// Leaves the given diagram addressed, unlike SelectGroupRow, which puts the earlier one back.
void CVectorInvokeView::ReadBackScaling(int diagram)
{
    Address(diagram);
    const float u = m_invoker.GetUScale();
    const float i = m_invoker.GetIScale();
    if (m_ctrl)
        m_ctrl->ShowScaling(diagram, u, i);
}

void CVectorInvokeView::SetSource(void* source)
{
    // The pointer arrives untyped, so the caller must pass exactly an IDevice*.
    auto* device = static_cast<IDevice*>(source);
    m_controller = views::AnalyserControllerOf(device);
    m_run.Attach(device, {[this] { ShowLastRecord(); }, {}});
}

void CVectorInvokeView::StartMeasure()
{
    // The display mode is entered only if the run started; otherwise the device keeps its mode.
    if (m_run.Start())
        views::EnterDisplayMode(m_run.Device(), m_controller, kModeDetourByte, kViewMode);
}

void CVectorInvokeView::OnRibbonCommand(int id, QAction* control)
{
    if (!control)
        return;
    switch (id) {
    case kNumericList: {
        QComboBox* list = views::RibbonComboBox(control);
        // Without a combo box the choice counts as entry 0, numeric off.
        const int chosen = list ? list->currentIndex() : 0;
        m_invoker.SetNumeric(chosen != 0);
        m_numeric = chosen;
        ArmRefresh();
        m_invoker.Apply(CVectorCfgInvoker::kNumeric);
        break;
    }
    case kStart:
        StartMeasure();
        break;
    case kStop:
        StopView();
        break;
    default:
        break;
    }
}

void CVectorInvokeView::UpdateRibbonControl(shell::CommandUpdate* update, QAction* control)
{
    if (!update)
        return;
    if (views::UpdateStartStop(*update, IsRunning()))
        return;
    switch (update->id) {
    case kNumericList: {
        QComboBox* list = views::RibbonComboBox(control);
        // While the user is in the list its selection is left alone.
        if (list && list->hasFocus())
            break;
        const int module = m_invoker.GetNumeric() ? 1 : 0;
        if (module == m_numeric)
            break;
        // On the first pass m_numeric is -1, so the module's value is adopted: a module at 1 sets
        // the list to entry 1. After that the remembered choice wins, and a module that reports
        // something else is written back to it.
        if (m_numeric < 0)
            m_numeric = module;
        if (list)
            list->setCurrentIndex(m_numeric);
        m_invoker.SetNumeric(m_numeric != 0);
        m_invoker.Apply(CVectorCfgInvoker::kNumeric);
        ArmRefresh();
        break;
    }
    default:
        break;
    }
}

void CVectorInvokeView::SelectGroupRow(int row)
{
    // Ticking a row must not change which diagram is addressed. Row 4 addresses diagram 1, writes
    // group 4 % 3 = 1, then returns to the saved diagram.
    const int saved = m_invoker.GetCurrent();
    Address(row < 3 ? 0 : 1);
    m_invoker.SetObject(row % 3);
    m_invoker.Apply(CVectorCfgInvoker::kObject);
    Address(saved);
    ArmRefresh();
}

void CVectorInvokeView::ShowSecondDiagram(bool shown)
{
    Address(shown ? 1 : 0);
    m_invoker.SetFormat(shown ? 2 : 1);
    m_invoker.Apply(CVectorCfgInvoker::kFormat);
    ArmRefresh();
}

void CVectorInvokeView::SetScaling(int row, bool current, float value, bool synchronised)
{
    const int diagram = row < 3 ? 0 : 1;
    Address(diagram);
    // The row only picks the diagram. With the sync tick both branches run, current first; without
    // it just the edited scaling is written.
    if (current || synchronised) {
        m_invoker.SetIScale(value);
        m_invoker.Apply(CVectorCfgInvoker::kIScale);
    }
    if (!current || synchronised) {
        m_invoker.SetUScale(value);
        m_invoker.Apply(CVectorCfgInvoker::kUScale);
    }
    ReadBackScaling(diagram);
}

void CVectorInvokeView::ArmRefresh()
{
    // Starting a running timer restarts it, so a burst of changes ends in one refresh, a second
    // after the last.
    m_refresh.start(kRefreshMs, this);
}

void CVectorInvokeView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_refresh.timerId()) {
        CInvokeViewBase::timerEvent(event);
        return;
    }
    // The timer would repeat by itself; stopping it here makes it one shot.
    m_refresh.stop();
    m_invoker.Apply(CVectorCfgInvoker::kNumeric);
}

void CVectorInvokeView::resizeEvent(QResizeEvent* event)
{
    CInvokeViewBase::resizeEvent(event);
    ArmRefresh();
}

} // namespace phasorpane
