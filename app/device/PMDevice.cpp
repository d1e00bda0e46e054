/*
 * Runs the life of a power-meter connection: building the SCPI object and the frame, opening the
 * link, checking that the instrument fits the chosen model, and polling it. Connecting sets the
 * first poll wait from the instrument's rate; a poll then reads numeric data, then sampled data,
 * into one frame and passes both to the attached views. Create has to come first, since it makes
 * the objects the later steps use. Two locks guard delivery: m_deliverLock spans a whole round of
 * view calls, and m_viewsLock, taken inside it, covers just the list.
 */
#include "app/device/PMDevice.h"

#include "app/scpi/PMScpiComm.h"
#include "app/scpi/PmMeasureData.h"
#include "base/TextConvert.h"
#include "comm/TransportParams.h"
#include "compat/winmsg/WinMsg.h"

#include <algorithm>

namespace winmsg = compat::winmsg;

namespace {
const wchar_t kLinkFailed[] = L"连接设备失败,请确认设备网络是否配置正确!";
const wchar_t kModelFailed[] = L"获取设备信息失败,请确认设备类型是否匹配,网络是否稳定!";
const wchar_t kDataFault[] = L"终端设备数据异常,请检查设备配置状态!";
} // namespace

PMDevice::PMDevice() : m_controller(this)
{
    AddInterface(IID_DEV_CONTROLLER, static_cast<IPMDevController*>(&m_controller));
}

PMDevice::~PMDevice()
{
    // The acquisition thread calls this object's steps: end it before the parts it uses go.
    StopReading();
    DoDisconnect();
    // The join has to happen here: m_comm and m_frame are destroyed before the base destructor
    // runs, and a thread still polling would use them.
    JoinThread();
    if (m_comm && !m_comm->IsClosed())
        m_comm->Disconnect();
}

IDevice* MakePMDevice()
{
    return new PMDevice;
}

bool PMDevice::Create(const DeviceCreateInfo* info)
{
    if (!DeviceBase::Create(info))
        return false;
    const TCP_PARAM ethernet = EthernetBlock();
    m_comm = std::make_unique<SCPI_COMM::PMScpiComm>(cwMultiByte2WideChar(ethernet.Host().c_str()).c_str());
    // The controller borrows this pointer. m_comm is declared before m_controller, so it is
    // destroyed after it.
    m_controller.SetComm(m_comm.get());
    m_frame = std::make_unique<qw40::MeasureFrame>(
        Utility::wstringToString(GetModel(), Utility::lenientConversion));
    return true;
}

bool PMDevice::StartView(const std::wstring& view, int mode, bool startReading)
{
    if (IsClosing())
        return false;
    Views()[view] = mode;
    if (startReading && GetState() != 1) {
        if (!StartReadingOrDrop())
            return false;
    }
    return true;
}

void PMDevice::AddDisplay(IBase* view)
{
    IPMView* pm = sdk::QueryAs<IPMView>(view, IID_PM_VIEW);
    if (!pm)
        return;
    std::scoped_lock lock(m_viewsLock);
    // A view attached twice is listed twice and called twice per frame; RemoveDisplay takes out
    // both entries.
    m_views.push_back(pm);
}

void PMDevice::RemoveDisplay(IBase* view)
{
    IPMView* pm = sdk::QueryAs<IPMView>(view, IID_PM_VIEW);
    if (!pm)
        return;
    {
        // Released before the wait below: ReadFrame takes m_deliverLock first and this lock inside
        // it, so holding it while waiting could deadlock.
        std::scoped_lock lock(m_viewsLock);
        m_views.erase(std::remove(m_views.begin(), m_views.end(), pm), m_views.end());
    }
    // A delivery that copied the list before the removal may still be calling the view.
    std::scoped_lock wait(m_deliverLock);
}

size_t PMDevice::ViewCount() const
{
    std::scoped_lock lock(m_viewsLock);
    return m_views.size();
}

void PMDevice::DisconnectAfterFailure()
{
    // A call from another thread may fail while the view stops and connects again: closing the link then
    // would end the new connection and its reading.
    DropFailedLink();
}

void PMDevice::CloseConnection()
{
    if (m_comm)
        m_comm->Disconnect();
}

bool PMDevice::ReadDeviceSettings()
{
    unsigned type = 0;
    if (!m_comm || m_comm->GetModelType(&type) != 0 || type == 0)
        return false;
    const std::wstring model = GetModel();
    if ((model == L"QW41" || model == L"QW41H") && type != 1)
        return false;
    if (model == L"QW45" && type != 2)
        return false;
    if ((model == L"QW43" || model == L"QW46" || model == L"QW46H") && type != 3)
        return false;
    int rate = 0;
    if (m_comm->GetRate(&rate) != 0)
        return false;
    // A rate of 250 ms gives a wait of 220 ms; a rate of 30 or less gives 30.
    SetPollInterval(rate > 30 ? rate - 30 : 30);
    return true;
}

void PMDevice::ExecuteConnect()
{
    if (IsConnected())
        return;
    if (ConnectLink(m_comm.get()) != 0) {
        LinkOpenFailed(kLinkFailed, m_comm ? m_comm->LastOpenError() : 0);
        DoDisconnect();
        CloseOnLink();
        return;
    }
    if (RunOnLink([this] { return ReadDeviceSettings() ? 0 : 1; }) == 0) {
        ConnectSucceeded();
        return;
    }
    ConnectFailed(kModelFailed);
    DoDisconnect();
    CloseOnLink();
}

int PMDevice::UpdatePollInterval()
{
    // The query's result is not checked: if rate is left at 30, the test below keeps the current
    // interval. A rate of 100 gives 80.
    int rate = 30;
    m_controller.GetRate(&rate);
    if (rate > 30)
        SetPollInterval(rate - 20);
    return PollInterval();
}

bool PMDevice::ReadFrame()
{
    if (!IsConnected() || !m_comm || !m_frame)
        return false;
    qw40::MeasureFrame* frame = m_frame.get();
    const int numeric = RunOnLink([this, frame] { return m_comm->ReadNumericData(frame); });
    // Code 16 counts as bad data, not as a failed read: the status is posted and the result stays
    // true. Other non-zero codes return false.
    if (numeric == 16) {
        PostStatus(kDataFault);
        return true;
    }
    if (numeric != 0)
        return false;
    Utility::SmartPtr<qw40::MeasureData> data = frame->GetMeasureData();
    if (!data) {
        PostStatus(kDataFault);
        return true;
    }
    const int wave = RunOnLink([this, frame] { return m_comm->ReadWaveData(frame); });
    if (wave == 16) {
        PostStatus(kDataFault);
        return true;
    }
    if (wave != 0)
        return false;
    Utility::SmartPtr<qw40::ADData> samples = frame->GetADData();
    if (!samples) {
        PostStatus(kDataFault);
        return true;
    }
    std::scoped_lock deliver(m_deliverLock);
    std::vector<IPMView*> views;
    {
        std::scoped_lock lock(m_viewsLock);
        // Views are called from a copy, without the list lock, so a view may attach or detach
        // views from inside its callback. One added during a round is first called in the next.
        views = m_views;
    }
    for (IPMView* view : views) {
        {
            // Skip a view taken off the list while an earlier one was being called.
            std::scoped_lock lock(m_viewsLock);
            if (std::find(m_views.begin(), m_views.end(), view) == m_views.end())
                continue;
        }
        view->OnMeasureData(data);
        view->OnADData(samples);
    }
    return true;
}
