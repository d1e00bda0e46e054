/*
 * Binds a test view to its device and runs its test worker. A device handed in replaces the event
 * subscriptions of the one before, and device information resets the test state and is published
 * to the status panes. Window messages, device events and the worker's body all end in virtual
 * hooks that the concrete view overrides. Starting and stopping the worker share one cancel flag
 * and one thread object, which must be joined before it can be started again.
 */
#include "views/kit/testview/TestViewBase.h"

#include "app/device/IQwInfo.h"
#include "app/sdk/IDevice.h"
#include "base/MemBuffer.h"
#include "base/SmartPtr.h"
#include "base/catalogue/ElementGroups.h"
#include "compat/winmsg/qt/QtWindow.h"

#include <cstring>

namespace {

namespace wm = compat::winmsg;

// Element count and group count of the general record of the device information.
constexpr size_t kGeneralElementCount = 20;
constexpr size_t kGeneralGroupCount = 28;
constexpr int kPaneId = 0xE900;

// Gives 0 when the record is too short: a 24-byte record still yields the value at offset 20, but
// the one at 28 needs 32 bytes and reads as 0.
std::int32_t ReadInt(const IQwInfo::Bytes& bytes, size_t offset)
{
    std::int32_t value = 0;
    if (bytes.size() >= offset + 4)
        std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

} // namespace

CTestViewBase::CTestViewBase() : m_updateData(std::make_unique<UPDATE_DATA_EX>())
{
    m_window = std::make_unique<wm::QtWindow>([this](wm::UINT message, wm::WPARAM wParam, wm::LPARAM lParam) {
        return OnMessage(message, wParam, lParam);
    });
}

CTestViewBase::~CTestViewBase()
{
    // The flag is set before the join, which waits until the worker has returned; a std::thread
    // destroyed while joinable would end the process.
    m_cancel.store(true);
    if (m_testThread.joinable())
        m_testThread.join();
    Unsubscribe();
}

QWidget* CTestViewBase::Create(QWidget* parent)
{
    setParent(parent);
    setObjectName(QString::number(kPaneId));
    if (parent)
        setGeometry(parent->rect());
    show();
    // The hook runs last, so a concrete view finds itself parented, sized and shown.
    OnViewCreated();
    return this;
}

wm::HWND CTestViewBase::GetHwnd()
{
    return m_window->hwnd();
}

void CTestViewBase::PublishStatus(int status, int elementCount, int groupCount)
{
    // The record lives on this stack frame, so a listener that needs the values after its call
    // returns must copy them.
    const TestStatusInfo info{status, elementCount, groupCount};
    NotifyTestStatus(&info);
}

int CTestViewBase::SetDeviceInfo(IQwInfo* info)
{
    if (!info)
        return 0;
    m_deviceInfo = info;
    const auto general = info->GetGeneralInfo();
    const int elements = ReadInt(general, kGeneralElementCount);
    const int groups = ReadInt(general, kGeneralGroupCount);
    // The range-state lists follow the instrument's element count.
    const size_t count = elements > 0 ? static_cast<size_t>(elements) : 0;
    // Four lists with one zeroed byte per element: 6 elements give 4 x 6. A zero or negative count
    // gives four empty lists.
    m_updateData->u_range_under.assign(4, std::vector<uint8_t>(count, 0));
    m_updateData->i_range_under.assign(4, std::vector<uint8_t>(count, 0));
    m_testStatus = 0;
    PublishStatus(0, elements, groups);
    return 0;
}

void CTestViewBase::Unsubscribe()
{
    // Works on the device subscribed to, not m_device, which SetDevice has already replaced by the
    // time it calls here.
    if (!m_subscribedDevice)
        return;
    for (auto& id : m_statusSubscriptions)
        if (!id.empty()) {
            m_subscribedDevice->Unsubscribe(id);
            id.clear();
        }
    m_subscribedDevice = nullptr;
}

void CTestViewBase::SetDevice(IDevice* device)
{
    if (!device)
        return;
    m_device = device;
    void* controller = nullptr;
    m_controller = device->QueryInterface(IID_DEV_CONTROLLER, &controller)
                       ? static_cast<IDevController*>(controller)
                       : nullptr;
    // Must come before the new ids are stored: overwriting the old ids would leave the former
    // device calling this view with no way to unsubscribe.
    Unsubscribe();
    m_statusSubscriptions[0] = device->Subscribe(DevEvent::Disconnected, [this](void*) { OnDeviceEvent(8); });
    m_statusSubscriptions[1] =
        device->Subscribe(DevEvent::ReadingStopped, [this](void*) { OnDeviceEvent(10); });
    m_subscribedDevice = device;

    const std::wstring model = device->GetModel();
    if (model == L"QW750" || model == L"QW780") {
        Utility::SmartPtr<Utility::MemBuffer> holder(new Utility::MemBuffer);
        Utility::MemBuffer* buffer = holder.get();
        // For these two models the first 4 bytes are the element count; a failed call or shorter
        // answer leaves m_elementCount as it was.
        if (device->GetInfoData(0, &buffer, 0) == 0 && buffer && buffer->GetSize() >= 4) {
            std::int32_t count = 0;
            std::memcpy(&count, buffer->GetBuffer(), 4);
            m_elementCount = count;
        }
    }
    OnDeviceChanged();
}

int CTestViewBase::OnUpdateToolbar(shell::CommandUpdate* update, IToolbarCallback* host)
{
    BeginCommandUpdate(host, m_active);
    return UpdateCommandState(update, host);
}

int CTestViewBase::QueryStop()
{
    if (m_testStatus != 1)
        return 1;
    if (wm::MessageBox(GetHwnd(), L"测试正在进行中,测试将停止，是否继续？", L"提示", wm::MB_OKCANCEL) !=
        wm::IDOK)
        return 0;
    StopTest();
    return 1;
}

bool CTestViewBase::StartTestThread()
{
    // A worker that has returned is still joinable, so a new start is refused until KillTestThread
    // has joined it.
    if (m_testThread.joinable())
        return false;
    m_cancel.store(false);
    m_testThread = std::thread([this] { TestThreadMain(); });
    return true;
}

bool CTestViewBase::KillTestThread()
{
    if (!m_testThread.joinable())
        return true;
    // The worker polls the flag and ends by itself; a send it makes to this thread meanwhile is served.
    m_cancel.store(true);
    wm::JoinServingSends([this] { m_testThread.join(); });
    return true;
}
