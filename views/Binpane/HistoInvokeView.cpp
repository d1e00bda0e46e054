/*
 * Passes settings between the ribbon, the control pane and the hosted module, and lets the
 * module's answer win: an order chosen in the ribbon is read back, and the list follows. Attach
 * binds the invoker, SetSource hooks up the device, and OnConnection reads the stored range and
 * arms one pending write per order list, which a later ribbon update settles. Refills queued for
 * the control pane test m_ctrl only when they run, because that pane may be set later or not at
 * all.
 */
#include "views/Binpane/HistoInvokeView.h"

#include "app/device/IDevController.h"
#include "app/sdk/IDevice.h"
#include "views/Binpane/HistogramCtrlView.h"
#include "views/host/DisplayMode.h"
#include "views/host/PluginApp.h"

#include <QAction>
#include <QComboBox>
#include <QMessageBox>

#include "compat/ui/Ribbon.h"

namespace binpane {

namespace {

// Byte of the device information of kind 2 that asks for a pass through display mode 0 before the view's
// own mode.
constexpr std::size_t kModeDetourByte = 80;

} // namespace

// A failed read gives 0. No entry of kFunctions has that code, so the row gets a blank function
// name and no selection.
int CHistogramCfgInvoker::GetFunction(int trace)
{
    int value = 0;
    return GetIndexed(kFunction, trace, value) ? value : 0;
}

int CHistogramCfgInvoker::GetElement(int trace)
{
    int value = 0;
    return GetIndexed(kElement, trace, value) ? value : 0;
}

CHistoInvokeView::CHistoInvokeView()
    : LiveInvokeView("Binstack.dll", 8, AttachRecord::AsGiven, kViewName, kViewMode)
{
}

CHistoInvokeView::~CHistoInvokeView()
{
    // The destructor body runs before the members are destroyed, so the measurement stops while
    // m_invoker is still alive.
    StopMeasure();
}

void CHistoInvokeView::SetControlPane(QWidget* control)
{
    LivePane::SetControlPane(control);
    // Any other widget, or null, leaves m_ctrl null, which is why each use of it is guarded.
    m_ctrl = dynamic_cast<HistogramCtrlView*>(control);
}

int CHistoInvokeView::Attach(const void* hostTable, QwInfo* info)
{
    const int attached = CInvokeViewBase::Attach(hostTable, info);
    // The base call has to come first: the settings are bound only if there is a display after it.
    if (Display())
        BindSettings(m_invoker);
    // Queued so that it runs from the event loop after Attach has returned; a control pane set in
    // between still gets its rows.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_ctrl)
                m_ctrl->BuildRows();
        },
        Qt::QueuedConnection);
    return attached;
}

void CHistoInvokeView::Show(QwInfo* info)
{
    CInvokeViewBase::Show(info);
    // The state is captured as it is now, while m_ctrl is looked up when the queued call runs.
    // BuildRows goes first there because FillElements does nothing without rows.
    const bool live = m_state == 1;
    QMetaObject::invokeMethod(
        this,
        [this, live] {
            if (m_ctrl) {
                m_ctrl->BuildRows();
                m_ctrl->FillElements(live);
            }
        },
        Qt::QueuedConnection);
}

void CHistoInvokeView::SetSource(void* source)
{
    // Null keeps the present device and controller.
    if (!source)
        return;
    auto* device = static_cast<IDevice*>(source);
    m_run.Attach(device, {[this] { OnConnection(true); },
                          [this](bool) {
                              m_connected = false;
                              if (m_ctrl)
                                  m_ctrl->FillElements(false);
                          }});
    // Must be set before OnConnection, which sends the harmonic range through the controller and
    // queues a refill that asks it for installed elements.
    m_controller = views::AnalyserControllerOf(device);
    m_state = device->GetState();
    // Covers a device that was connected before it was attached. A later connected event is then
    // dropped by the m_connected test.
    OnConnection(device->IsConnected());
}

void CHistoInvokeView::OnConnection(bool connected)
{
    // A repeated report must not arm the pending writes again. A disconnection clears the flag, so
    // the next connection runs in full.
    if (connected && m_connected)
        return;
    if (!connected) {
        m_connected = false;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_ctrl)
                    m_ctrl->FillElements(false);
            },
            Qt::QueuedConnection);
        return;
    }
    // Calls the base Show, not this class's, whose refill would depend on m_state; the refill
    // queued below always passes true.
    if (LastRecord())
        CInvokeViewBase::Show(LastRecord());
    if (m_controller)
        m_controller->SetHarmonicsOrder(0, 128);
    // The lists take the module's stored range first: the pending write then gives back what it holds.
    if (m_invoker.IsBound()) {
        m_storedStart = m_invoker.GetStart();
        m_storedEnd = m_invoker.GetEnd();
    }
    m_startPending = m_endPending = true;
    m_connected = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_ctrl)
                m_ctrl->FillElements(true);
        },
        Qt::QueuedConnection);
}

void CHistoInvokeView::StartMeasure()
{
    // The display mode changes only after a successful start.
    if (m_run.Start())
        views::EnterDisplayMode(m_run.Device(), m_controller, kModeDetourByte, kViewMode);
}

void CHistoInvokeView::ShowTraces(int format)
{
    // Showing two traces sends command 260 with 2, then 256 with {4, 0}.
    m_invoker.SetFormat(format);
    m_invoker.Apply(CHistogramCfgInvoker::kFormat);
}

void CHistoInvokeView::ChooseFunction(int trace, int code)
{
    // The edited trace is made current before its function is written. ChooseFunction(1, 15) sends
    // 257 with 1, 256 with {1, 0}, 258 with {1, 15} and 256 with {2, 1}.
    m_invoker.SetCurrent(trace);
    m_invoker.Apply(CHistogramCfgInvoker::kCurrent);
    m_invoker.SetFunction(trace, code);
    m_invoker.Apply(CHistogramCfgInvoker::kFunction, trace);
    update();
}

void CHistoInvokeView::ChooseElement(int trace, int element)
{
    m_invoker.SetCurrent(trace);
    m_invoker.Apply(CHistogramCfgInvoker::kCurrent);
    m_invoker.SetElement(trace, element);
    m_invoker.Apply(CHistogramCfgInvoker::kElement, trace);
    update();
}

void CHistoInvokeView::notice(const QString& text)
{
    m_lastNotice = text;
    if (!m_showNotices)
        return;
    // open() returns at once, so the caller goes on to correct its list while the box is still up;
    // the box deletes itself when closed.
    auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("提示"), text, QMessageBox::Ok, window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void CHistoInvokeView::updateOrderList(QAction* control, bool start)
{
    QComboBox* list = views::RibbonComboBox(control);
    // A list in use is left alone. The stored value and the pending flag survive, so a later
    // update still handles them.
    if (!list || list->hasFocus())
        return;
    if (list->currentIndex() < 0) {
        list->clear();
        for (int k = 0; k < kOrders; ++k)
            list->addItem(QString::number(k));
        list->setCurrentIndex(0);
    }
    int& stored = start ? m_storedStart : m_storedEnd;
    if (stored >= 0 && stored < kOrders) {
        list->setCurrentIndex(stored);
        // Used once, so that later updates don't pull the list back from the user's choice.
        stored = -1;
    }
    bool& pending = start ? m_startPending : m_endPending;
    if (!pending)
        return;
    pending = false;
    const int position = list->currentIndex();
    const int module = start ? m_invoker.GetStart() : m_invoker.GetEnd();
    // With 5 stored, the list was just set to 5 and the module answers 5, so nothing is written.
    if (module == position)
        return;
    if (start) {
        m_invoker.SetStart(position);
        m_invoker.Apply(CHistogramCfgInvoker::kStart);
    } else {
        m_invoker.SetEnd(position);
        m_invoker.Apply(CHistogramCfgInvoker::kEnd);
    }
}

void CHistoInvokeView::commandOrderList(QAction* control, bool start)
{
    // A choice is taken at once, though the list still has the focus it took to choose.
    QComboBox* list = views::RibbonComboBox(control);
    if (!list || list->currentIndex() < 0)
        return;
    const int position = list->currentIndex();
    if (start) {
        m_invoker.SetStart(position);
        m_invoker.Apply(CHistogramCfgInvoker::kStart);
    } else {
        m_invoker.SetEnd(position);
        m_invoker.Apply(CHistogramCfgInvoker::kEnd);
    }
    // The module may hold something other than what was sent. With start 5, choosing end 5 leaves
    // it at 6, so the notice appears and the list moves to 6.
    const int module = start ? m_invoker.GetStart() : m_invoker.GetEnd();
    if (module == position)
        return;
    notice(start ? QStringLiteral("开始次数必须小于结束次数!") : QStringLiteral("结束次数必须大于开始次数!"));
    if (module >= 0 && module < list->count())
        list->setCurrentIndex(module);
}

void CHistoInvokeView::UpdateRibbonControl(shell::CommandUpdate* update, QAction* control)
{
    if (!update)
        return;
    if (views::UpdateStartStop(*update, IsRunning()))
        return;
    switch (update->id) {
    case kStartOrderList:
        updateOrderList(control, true);
        break;
    case kEndOrderList:
        updateOrderList(control, false);
        break;
    default:
        break;
    }
}

void CHistoInvokeView::OnRibbonCommand(int id, QAction* control)
{
    // Without a control every command is dropped, start and stop included.
    if (!control)
        return;
    switch (id) {
    case kStartOrderList:
        commandOrderList(control, true);
        break;
    case kEndOrderList:
        commandOrderList(control, false);
        break;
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

} // namespace binpane
