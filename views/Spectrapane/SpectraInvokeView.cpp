#include "views/Spectrapane/SpectraInvokeView.h"

#include "app/device/IDevController.h"
#include "app/sdk/IDevice.h"
#include "views/host/DisplayMode.h"

#include <QAction>

namespace spectrapane {

namespace {

// Byte of the device information of kind 2 that asks for a pass through display mode 0 before the view's
// own mode.
constexpr std::size_t kModeDetourByte = 80;

} // namespace

CSpectraInvokeView::CSpectraInvokeView() : CInvokeViewBase("Specula.dll", 11, AttachRecord::AsGiven) {}

CSpectraInvokeView::~CSpectraInvokeView()
{
    StopMeasure();
    LeaveDevice(nullptr);
}

void CSpectraInvokeView::LeaveDevice(IBase* view)
{
    UnfollowDevice(m_device, view);
}

int CSpectraInvokeView::Attach(const void* hostTable, QwInfo* info)
{
    const int attached = CInvokeViewBase::Attach(hostTable, info);
    if (Display())
        BindSettings(m_invoker);
    m_lastRecord = info;
    return attached;
}

void CSpectraInvokeView::OnData(const QW_DATA_HDR* header, const QW_DATA* samples, const QW_DATA_EX* extended,
                                int headerLength, int sampleLength, int extendedLength)
{
    if (m_running.load())
        CInvokeViewBase::OnData(header, samples, extended, headerLength, sampleLength, extendedLength);
}

void CSpectraInvokeView::SetSource(void* source)
{
    if (!source)
        return;
    LeaveDevice(nullptr);
    m_device = static_cast<IDevice*>(source);
    m_controller = nullptr;
    FollowDevice(m_device, [this](int event) { onDeviceEvent(event); });
    void* controller = nullptr;
    if (m_device->QueryInterface(IID_DEV_CONTROLLER, &controller) && controller)
        m_controller = static_cast<device::IDevController*>(static_cast<::IDevController*>(controller));
    OnConnection(m_device->IsConnected());
}

void CSpectraInvokeView::onDeviceEvent(int event)
{
    if (event == static_cast<int>(DevEvent::Connected)) {
        OnConnection(true);
    } else if (event == static_cast<int>(DevEvent::Disconnected)) {
        m_connected = false;
        if (m_device)
            m_device->StopView(kViewName, kViewMode);
        m_running.exchange(false);
    }
}

void CSpectraInvokeView::OnConnection(bool connected)
{
    if (!connected || m_connected) {
        m_connected = connected && m_connected;
        return;
    }
    if (m_lastRecord)
        CInvokeViewBase::Show(m_lastRecord);
    // What a newly connected instrument computes is not known here: the next update pass tells it.
    m_instrumentPoints = -1;
    m_connected = true;
}

void CSpectraInvokeView::StartMeasure()
{
    if (!m_device || !m_device->Connect(kViewName))
        return;
    // The instrument computes the points the module draws.
    if (m_controller && m_invoker.IsBound()) {
        m_instrumentPoints = m_invoker.GetPoints() == 1 ? 1 : 0;
        m_controller->SetDisplayFftPoint(m_instrumentPoints == 1 ? 200000 : 20000);
    }
    if (!m_device->StartView(kViewName, kViewMode, true))
        return;
    m_running.exchange(true);
    views::EnterDisplayMode(m_device, m_controller, kModeDetourByte, kViewMode);
}

void CSpectraInvokeView::StopView()
{
    if (m_device)
        m_device->StopView(kViewName, kViewMode);
    m_running.exchange(false);
}

void CSpectraInvokeView::StopMeasure()
{
    StopView();
    if (m_device)
        m_device->Disconnect(kViewName);
}

void CSpectraInvokeView::ChoosePoints(int option)
{
    m_invoker.SetPoints(option);
    if (m_controller && m_device && m_device->IsConnected()) {
        m_instrumentPoints = option == 1 ? 1 : 0;
        m_controller->SetDisplayFftPoint(m_instrumentPoints == 1 ? 200000 : 20000);
    }
}

void CSpectraInvokeView::SyncPoints()
{
    if (!m_controller || !m_device || !m_connected || !m_device->IsConnected() || !m_invoker.IsBound())
        return;
    const int option = m_invoker.GetPoints() == 1 ? 1 : 0;
    if (option == m_instrumentPoints)
        return;
    m_instrumentPoints = option;
    m_controller->SetDisplayFftPoint(option == 1 ? 200000 : 20000);
}

void CSpectraInvokeView::UpdateRibbonControl(shell::CommandUpdate* update, QAction*)
{
    if (!update)
        return;
    switch (update->id) {
    case kStart:
        update->Enable(!IsRunning());
        break;
    case kStop:
        update->Enable(IsRunning());
        break;
    case kSingle:
    case kDual:
    case kQuad:
        update->Enable(m_invoker.IsBound());
        update->SetCheck(m_invoker.GetFormat() == update->id - kSingle ? 1 : 0);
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
    default:
        break;
    }
}

void CSpectraInvokeView::OnRibbonCommand(int id, QAction*)
{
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
        m_invoker.SetFormat(id - kSingle);
        break;
    case kPoints20K:
    case kPoints200K:
        ChoosePoints(id - kPoints20K);
        break;
    default:
        break;
    }
}

} // namespace spectrapane
