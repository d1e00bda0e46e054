#include "app/device/DeviceBase.h"

#include "app/sdk/IComponent.h"
#include "app/sdk/IConnectingDialog.h"
#include "app/sdk/IDeviceHost.h"
#include "base/IdentityMaster.h"
#include "base/TextConvert.h"
#include "base/TickCount.h"
#include "comm/TransportParams.h"
#include "compat/winmsg/Messages.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>

namespace winmsg = compat::winmsg;

namespace {

const wchar_t kConnectFailedCaption[] = L"连接提示";
// What the warning says when the failed step gave no reason (the family's connect threw).
const wchar_t kNoReason[] = L"连接过程意外中止,原因见程序日志。";
// The checklist of the failed connection's warning, after the line that names the device and the reason.
const wchar_t kConnectChecklist[] = L"请根据设备类型检查以下信息：\n\n"
                                    L"功率分析仪\n"
                                    L"1.Orvix只支持通过网络连接功率分析仪，请确认设备IP地址和网络畅通\n"
                                    L"2.Orvix上添加的设备型号和实际设备型号必须一致\n"
                                    L"3.终端设备上【设置】-【远程控制】的类型必须设置为【网络】\n"
                                    L"4.同一设备同一时间只允许一个Orvix连接，请确认设备没有被连接\n\n"
                                    L"功率计\n"
                                    L"1.通过网络连接功率计，添加设备时通信方式必须选择【以太网】\n"
                                    L"  并确认设备IP地址和网络畅通\n"
                                    L"2.通过RS232连接功率计，添加设备时通信方式必须选择【RS232】\n"
                                    L"  并确认COM号，波特率等参数\n"
                                    L"3.通过USB连接功率计，添加设备时通信方式必须选择【USB】\n"
                                    L"  并确认已安装USB驱动\n"
                                    L"4.Orvix上添加的设备型号和实际设备型号必须一致\n"
                                    L"5.同一设备同一时间只允许一个Orvix连接，请确认设备没有被连接\n\n";
const wchar_t kDisconnecting[] = L"正在断开设备连接,请稍等...";
const wchar_t kDisconnected[] = L"设备连接已断开!";
const wchar_t kConnected[] = L"连接设备成功!";
const wchar_t kForceConnect[] = L"ForceConnect";
// Why a live reading gives the link up, and why a controller's failed exchange does.
const wchar_t kReadsFailed[] = L"连续 3 次读取实时数据失败";
const wchar_t kCommandFailed[] = L"设备没有回应发给它的命令";

// The link the calling thread's last exchange ran on: its device and that link's opening.
thread_local const DeviceBase* t_exchangeDevice = nullptr;
thread_local unsigned t_exchangeOpening = 0;

// Waits off the user-interface thread: serves the sends made to this thread's windows meanwhile.
void WaitServing(const std::function<bool()>& done)
{
    while (!winmsg::WaitServingSends(done, std::chrono::hours(1))) {
    }
}

} // namespace

DeviceBase::DeviceBase()
    : m_subscriptionIds(std::make_unique<IdentityMaster>()), m_uiThread(std::this_thread::get_id())
{
    m_interfaces.Add(IID_SELF, static_cast<IDevice*>(this));
}

DeviceBase::~DeviceBase()
{
    m_closing = true;
    JoinThread();
}

bool DeviceBase::QueryInterface(int id, void** out)
{
    return m_interfaces.Answer(id, out);
}

void DeviceBase::AddInterface(int id, void* object)
{
    m_interfaces.Add(id, object);
}

bool DeviceBase::Create(const DeviceCreateInfo* info)
{
    if (!info)
        return false;
    {
        std::scoped_lock lock(m_infoLock);
        m_model = info->model ? info->model : L"";
        m_name = info->name ? info->name : L"";
        m_id = info->id ? info->id : L"";
        m_comtype = info->comtype;
        m_ethernet = info->ethernet;
        m_gpib = info->gpib;
        m_rs232 = info->rs232;
        m_usb = info->usb;
    }
    m_host = info->host;
    if (m_host && !m_connectingDialog)
        m_connectingDialog = m_host->CreateConnectingDialog();
    return true;
}

std::wstring DeviceBase::GetModel()
{
    std::scoped_lock lock(m_infoLock);
    return m_model;
}

std::wstring DeviceBase::GetId()
{
    std::scoped_lock lock(m_infoLock);
    return m_id;
}

void DeviceBase::SetName(const std::wstring& name)
{
    {
        std::scoped_lock lock(m_infoLock);
        m_name = name;
    }
    Notify(DevEvent::NameChanged);
}

std::wstring DeviceBase::GetName()
{
    std::scoped_lock lock(m_infoLock);
    return m_name;
}

void DeviceBase::SetConnectInfo(const std::wstring& model, int comtype, const TCP_PARAM& ethernet,
                                const GPIB_PARAM& gpib, const RS232_PARAM& rs232, const USB_PARAM& usb)
{
    if (ethernet.host[sizeof ethernet.host - 1] != '\0')
        return;
    {
        std::scoped_lock lock(m_infoLock);
        m_model = model;
        m_comtype = comtype;
        m_ethernet = ethernet;
        m_gpib = gpib;
        m_rs232 = rs232;
        m_usb = usb;
    }
    Notify(DevEvent::ConnectInfoChanged);
    if (m_connected) {
        // The new settings take effect at the next connection; nothing reconnects by itself.
        if (m_reading)
            StopReading();
        DoDisconnect();
        CloseLink();
    }
}

void DeviceBase::GetConnectInfo(std::wstring& model, int& comtype, TCP_PARAM& ethernet, GPIB_PARAM& gpib,
                                RS232_PARAM& rs232, USB_PARAM& usb)
{
    std::scoped_lock lock(m_infoLock);
    model = m_model;
    comtype = m_comtype;
    ethernet = m_ethernet;
    gpib = m_gpib;
    rs232 = m_rs232;
    usb = m_usb;
}

void DeviceBase::SetIpAddress(const std::wstring& address)
{
    const std::string narrow = wcWideChar2MultiByte(address.c_str());
    if (narrow.size() >= sizeof TCP_PARAM::host)
        return;
    {
        std::scoped_lock lock(m_infoLock);
        m_ethernet.SetHost(narrow);
    }
    Notify(DevEvent::ConnectInfoChanged);
}

std::wstring DeviceBase::GetIpAddress()
{
    std::scoped_lock lock(m_infoLock);
    return cwMultiByte2WideChar(m_ethernet.Host().c_str());
}

int DeviceBase::Comtype()
{
    std::scoped_lock lock(m_infoLock);
    return m_comtype;
}

TCP_PARAM DeviceBase::EthernetBlock()
{
    std::scoped_lock lock(m_infoLock);
    return m_ethernet;
}

GPIB_PARAM DeviceBase::GpibBlock()
{
    std::scoped_lock lock(m_infoLock);
    return m_gpib;
}

RS232_PARAM DeviceBase::Rs232Block()
{
    std::scoped_lock lock(m_infoLock);
    return m_rs232;
}

USB_PARAM DeviceBase::UsbBlock()
{
    std::scoped_lock lock(m_infoLock);
    return m_usb;
}

Utility::SmartPtr<Utility::MemBuffer> DeviceBase::ParamBlockOf(int type)
{
    switch (type) {
    case 0:
        return MakeParamBlock(EthernetBlock());
    case 1:
        return MakeParamBlock(GpibBlock());
    case 2:
        return MakeParamBlock(Rs232Block());
    case 3:
        return MakeParamBlock(UsbBlock());
    default:
        return {};
    }
}

void DeviceBase::TellApplication()
{
    if (IDeviceHost* host = Host())
        if (IComponentMessage* application = host->Application())
            application->OnMessage(0, reinterpret_cast<std::intptr_t>(static_cast<IDevice*>(this)));
}

void DeviceBase::Box(const std::wstring& text, const std::wstring& caption, compat::winmsg::UINT type)
{
    winmsg::MessageBox(winmsg::GetMainWindow(), text, caption, type);
}

void DeviceBase::PostAndPopup(const std::wstring& text)
{
    PostStatus(text);
    Popup(text);
}

void DeviceBase::CloseOnLink()
{
    RunOnLink([this] {
        CloseConnection();
        return 0;
    });
}

bool DeviceBase::StartReadingOrDrop()
{
    StartReading();
    if (GetState() == 1)
        return true;
    Box(L"获取在线数据失败!", L"提示", winmsg::MB_ICONWARNING);
    DoDisconnect();
    CloseConnection();
    return false;
}

// ---- connection by requester ----

bool DeviceBase::Connect(const std::wstring& requester)
{
    if (m_closing)
        return false;
    try {
        if (!m_connected) {
            NotifyCanClose(0);
            {
                std::scoped_lock lock(m_failureLock);
                m_connectFailure.clear();
            }
            RunConnectingDialog();
            if (!m_connected) {
                // The device, where it was sought and why it was not reached come first; the checklist of
                // what to look at follows.
                std::wstring reason;
                {
                    std::scoped_lock lock(m_failureLock);
                    reason = m_connectFailure.empty() ? kNoReason : m_connectFailure;
                }
                const std::wstring text = L"连接设备【" + GetName() + L"】(" + Whereabouts() +
                                          L")失败!\n原因: " + reason + L"\n\n" + kConnectChecklist;
                winmsg::MessageBox(winmsg::GetMainWindow(), text, kConnectFailedCaption,
                                   winmsg::MB_OK | winmsg::MB_ICONWARNING);
                NotifyCanClose(1);
                return false;
            }
        }
        m_requesters.insert(requester);
        NotifyCanClose(1);
        return true;
    } catch (...) {
        NotifyCanClose(1);
        return false;
    }
}

void DeviceBase::RunConnectingDialog()
{
    std::thread worker;
    // However the dialog ends, its return or an exception, the worker is joined before this returns: the
    // dialog closed on the worker's message, so the worker is ending, and it may still send a popup to this
    // thread's windows, which the join serves.
    struct JoinWorker {
        std::thread& worker;
        ~JoinWorker()
        {
            if (worker.joinable())
                winmsg::JoinServingSends([this] { worker.join(); });
        }
    } joinWorker{worker};
    auto start = [this, &worker](winmsg::HWND dialog) {
        if (!worker.joinable())
            worker = std::thread([this, dialog] { ConnectWorker(dialog); });
    };
    if (m_connectingDialog)
        m_connectingDialog->RunModal(start);
    else
        start(nullptr);
}

void DeviceBase::ConnectWorker(winmsg::HWND dialog)
{
    try {
        std::scoped_lock connecting(m_connectLock);
        ExecuteConnect();
    } catch (...) {
        if (m_host)
            m_host->AddAppLog(L"try catch device_base->ExecuteConnect()");
    }
    winmsg::PostMessage(dialog, winmsg::WM_CONNECT_DONE, 0, 0);
}

bool DeviceBase::Disconnect(const std::wstring& requester)
{
    if (m_closing)
        return false;
    if (requester == kForceConnect) {
        StopReading();
        DoDisconnect();
        CloseLink();
        m_requesters.clear();
        return true;
    }
    if (m_requesters.erase(requester) > 0 && m_requesters.empty()) {
        StopReading();
        DoDisconnect();
        CloseLink();
    }
    return true;
}

bool DeviceBase::StopView(const std::wstring& view, int)
{
    if (m_closing)
        return false;
    if (m_views.erase(view) > 0 && m_views.empty()) {
        StopReading();
        DoDisconnect();
        CloseLink();
        m_requesters.clear();
    }
    return true;
}

bool DeviceBase::SetState(int state)
{
    const int old = m_state.load();
    if (state == old || (state == 1 && !m_connected))
        return false;
    if (old == 1 && state != 0 && state != 1) {
        DoDisconnect();
        CloseLink();
    }
    m_state = state;
    Notify(DevEvent::StateChanged);
    return true;
}

void DeviceBase::ConnectSucceeded()
{
    PostStatus(kConnected);
    Popup(kConnected);
    ++m_session;
    m_connected = true;
    Notify(DevEvent::Connected);
}

void DeviceBase::ConnectFailed(const std::wstring& reason)
{
    {
        std::scoped_lock lock(m_failureLock);
        m_connectFailure = reason;
    }
    PostAndPopup(reason);
}

void DeviceBase::LinkOpenFailed(const std::wstring& text, int error)
{
    if (Comtype() != 0) {
        ConnectFailed(text);
        return;
    }
    struct Why {
        int error;
        const wchar_t* text;
    };
    static const Why kWhy[] = {
        {0, L"网络连接已建立,但设备没有回应"},
        {ECONNREFUSED, L"该地址拒绝了连接: 那里没有程序在这个端口上接受连接"},
        {ETIMEDOUT, L"在连接时限内没有得到该地址的应答"},
        {EHOSTUNREACH, L"无法到达该地址: 网络不可达"},
        {ENETUNREACH, L"无法到达该地址: 网络不可达"},
        {EINVAL, L"设备的地址不是有效的 IPv4 地址"},
    };
    std::wstring why;
    for (const Why& row : kWhy)
        if (row.error == error)
            why = row.text;
    if (why.empty()) {
        char code[160] = {};
        std::snprintf(code, sizeof code, "%d, %s", error, std::strerror(error));
        why = L"网络连接失败(系统错误 " + cwMultiByte2WideChar(code) + L")";
    }
    PostAndPopup(text);
    std::scoped_lock lock(m_failureLock);
    m_connectFailure = text + L"\n" + why + L"。";
}

std::wstring DeviceBase::Whereabouts()
{
    char text[96] = {};
    switch (Comtype()) {
    case 0: {
        const TCP_PARAM ethernet = EthernetBlock();
        std::snprintf(text, sizeof text, "%s:%u", ethernet.Host().c_str(),
                      static_cast<unsigned>(static_cast<std::uint32_t>(ethernet.port) & 0xFFFFu));
        return L"网络 " + cwMultiByte2WideChar(text);
    }
    case 1: {
        const GPIB_PARAM gpib = GpibBlock();
        std::snprintf(text, sizeof text, "%d", gpib.boardIndex);
        const std::wstring board = cwMultiByte2WideChar(text);
        std::snprintf(text, sizeof text, "%d_%d", gpib.primaryAddress, gpib.secondaryAddress);
        return L"GPIB 板卡 " + board + L" 地址 " + cwMultiByte2WideChar(text);
    }
    case 2: {
        const RS232_PARAM serial = Rs232Block();
        std::snprintf(text, sizeof text, "COM%u, %u", serial.comPort, serial.baudRate);
        return cwMultiByte2WideChar(text) + L" 波特";
    }
    case 3:
        std::snprintf(text, sizeof text, "%d", UsbBlock().interfaceNumber);
        return L"USB 接口 " + cwMultiByte2WideChar(text);
    default:
        return L"未知的连接方式";
    }
}

std::wstring DeviceBase::LostLinkText(const std::wstring& why)
{
    return L"设备【" + GetName() + L"】(" + Whereabouts() + L")的连接已中断: " + why +
           L",设备可能已关机或网络已断开!";
}

void DeviceBase::DoDisconnect()
{
    // The user-interface thread and the acquisition thread (after three failed reads) may both get here:
    // only the one that clears the flag disconnects.
    if (!m_connected.exchange(false))
        return;
    FinishDisconnect(m_openings.load());
}

void DeviceBase::FinishDisconnect(unsigned opening, const std::wstring& lost)
{
    PostStatus(kDisconnecting);
    if (m_host)
        m_host->SetWaitCursor(true);
    // A stop and a new connection may have come while this thread got here: the new link and its
    // reading are not this disconnect's.
    RunOnLink([&] {
        if (m_openings.load() == opening) {
            m_state = 0;
            CloseConnection();
        }
        return 0;
    });
    if (m_host)
        m_host->SetWaitCursor(false);
    // Connected again on a new opening meanwhile: the views, told of that connection, would stop it on
    // hearing of this one's end, so the old link's end is not announced. The popup is served by the
    // user-interface thread, perhaps inside the next connect's dialog, so this is asked again after it.
    auto connectedAgain = [&] { return m_connected.load() && m_openings.load() != opening; };
    if (connectedAgain())
        return;
    // A link that was lost is not one that was ended: the user learns which device went, where and why.
    const std::wstring text = lost.empty() ? std::wstring(kDisconnected) : LostLinkText(lost);
    PostStatus(text);
    Popup(text);
    if (connectedAgain())
        return;
    Notify(DevEvent::Disconnected);
}

unsigned DeviceBase::LastExchangeOpening() const
{
    return t_exchangeDevice == this ? t_exchangeOpening : m_openings.load();
}

void DeviceBase::DropFailedLink()
{
    DropLinkOf(LastExchangeOpening(), kCommandFailed);
}

void DeviceBase::DisconnectFailedLink()
{
    DropLinkOf(LastExchangeOpening(), kCommandFailed, false);
}

void DeviceBase::DropLink()
{
    DoDisconnect();
    CloseLink();
}

void DeviceBase::DropLinkOf(unsigned opening, const std::wstring& lost, bool closeAgain)
{
    // Decided in a turn: no other thread opens the link meanwhile.
    bool latest = false;
    bool claimed = false;
    RunOnLink([&] {
        latest = m_openings.load() == opening;
        claimed = latest && m_connected.exchange(false);
        return 0;
    });
    if (claimed)
        FinishDisconnect(opening, lost);
    if (latest && closeAgain)
        RunOnLink([&] {
            if (m_openings.load() == opening)
                CloseConnection();
            return 0;
        });
}

void DeviceBase::CloseLink()
{
    RunOnLink([this] {
        CloseConnection();
        return 0;
    });
}

// ---- live reading and the acquisition thread ----

void DeviceBase::StartReading()
{
    if (!SetState(1))
        return;
    ++m_session;
    m_reading = true;
    UpdatePollInterval();
    if (!m_acquisition.joinable()) {
        try {
            m_acquisition = std::thread([this] { AcquisitionLoop(); });
            // Until the new thread has seen whether the link stands, nothing may end the connection: a
            // stop before that (a view closed right after it started) left the thread connecting again
            // on its own, at the same time as the next Connect's worker, the two reopening and closing
            // the one link under each other.
            std::unique_lock lock(m_wakeLock);
            m_wake.wait(lock, [this] { return m_threadLooked; });
        } catch (const std::exception&) {
            if (m_host)
                m_host->AddAppLog(L"create thread fail");
        }
    }
    PostAndPopup(L"设备【" + GetName() + L"】正在读取实时数据!");
    Notify(DevEvent::ReadingStarted);
    {
        std::scoped_lock lock(m_wakeLock);
        m_startSignalled = true;
    }
    m_wake.notify_all();
}

void DeviceBase::StopReading()
{
    if (!m_reading || m_state != 1)
        return;
    m_reading = false;
    m_state = 0;
    const std::wstring text = L"设备【" + GetName() + L"】已停止实时数据读取!";
    Popup(text);
    PostStatus(text);
    Notify(DevEvent::ReadingStopped);
}

void DeviceBase::JoinThread()
{
    if (!m_acquisition.joinable())
        return;
    {
        std::scoped_lock lock(m_wakeLock);
        m_running = false;
        m_startSignalled = true;
    }
    m_wake.notify_all();
    // The thread may be sending a popup to this thread's windows: serve it while joining.
    winmsg::JoinServingSends([this] { m_acquisition.join(); });
}

void DeviceBase::AcquisitionLoop()
{
    m_acquisitionId = std::this_thread::get_id();
    // The start that made this thread waits for this look: the link is connected then, unless another
    // thread's failure dropped it in between, and only then does this thread connect again.
    const bool lost = !m_connected.load();
    {
        std::scoped_lock lock(m_wakeLock);
        m_threadLooked = true;
    }
    m_wake.notify_all();
    try {
        if (lost && !m_closing) {
            std::scoped_lock connecting(m_connectLock);
            ExecuteConnect();
        }
        if (WaitForStart()) {
            while (m_running) {
                ReadCycle();
                SleepPollInterval();
            }
        }
    } catch (...) {
        if (m_host)
            m_host->AddAppLog(L"the acquisition thread ended on an exception");
    }
}

bool DeviceBase::WaitForStart()
{
    std::unique_lock lock(m_wakeLock);
    m_wake.wait(lock, [this] { return m_startSignalled; });
    m_startSignalled = false;
    return m_running;
}

void DeviceBase::SleepPollInterval()
{
    // A test program that speeds the suite's tick up (Utility::SetTickScale) polls as many times faster,
    // so that the instrument's updates keep their spacing in the tick's time; the scale is 1 otherwise.
    const unsigned scale = Utility::GetTickScale();
    const int interval = std::max(1, m_pollInterval.load() / static_cast<int>(scale == 0 ? 1 : scale));
    // A start of live reading ends the sleep: a view stopped and started again reads at once, not when
    // the poll interval of the last reading (at a slow update rate seconds or minutes) has run out.
    std::unique_lock lock(m_wakeLock);
    m_wake.wait_for(lock, std::chrono::milliseconds(interval),
                    [this] { return !m_running || m_startSignalled; });
    m_startSignalled = false;
}

void DeviceBase::ReadCycle()
{
    const unsigned session = m_session.load();
    const unsigned opening = m_openings.load();
    if (!m_connected || !m_reading || m_state != 1)
        return;
    UpdatePollInterval();
    // A stop, or a stop and a new start, while this cycle reads ends it: its failures are the old link's.
    auto current = [&] { return m_running && m_reading && m_session.load() == session; };
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Close ends the tries: nobody waits for this update any more.
        if (!current())
            return;
        bool read = false;
        try {
            read = ReadFrame();
        } catch (...) {
            read = false;
        }
        if (read)
            return;
    }
    if (!current())
        return;
    DropLinkOf(opening, kReadsFailed);
}

int DeviceBase::RunOnLink(const std::function<int()>& exchange)
{
    if (std::this_thread::get_id() == m_acquisitionId.load()) {
        m_turns.EnterPoll();
    } else if (OnUserInterfaceThread() && m_host) {
        m_turns.EnterCall([this](const std::function<bool()>& done) { m_host->WaitForCall(done); });
    } else {
        m_turns.EnterCall(WaitServing);
    }
    struct Leave {
        device::LinkTurns& turns;
        ~Leave() { turns.Leave(); }
    } leave{m_turns};
    t_exchangeDevice = this;
    t_exchangeOpening = m_openings.load();
    try {
        return exchange();
    } catch (...) {
        return 1;
    }
}

// ---- close ----

bool DeviceBase::Close(bool quiet)
{
    m_closing = true;
    StopReading();
    DoDisconnect();
    JoinThread();
    // The thread's own connect step may have connected again while the first disconnect ran; once it is
    // joined, nothing connects any more.
    DoDisconnect();
    if (!quiet)
        Notify(DevEvent::Closed);
    m_analyses.clear();
    // The property panel lets go of the device while the family's information and controller still
    // stand: it may read them as it stops showing the device.
    if (m_host)
        m_host->DetachFromPropertyPanel(this);
    ReleaseFamilyParts();
    return true;
}

void DeviceBase::AddAnalysis(IBase* analysis)
{
    if (analysis)
        m_analyses.push_back(analysis);
}

// ---- events ----

int DeviceBase::Notify(DevEvent event, void* parameter)
{
    std::scoped_lock lock(m_listenerLock);
    const auto found = m_listeners.find(event);
    if (found == m_listeners.end())
        return 0;
    for (const Listener& listener : found->second) {
        if (!listener)
            continue;
        try {
            listener(parameter);
        } catch (...) {
            // A listener's failure is its own; the others still hear of the event.
        }
    }
    return 0;
}

std::string DeviceBase::Subscribe(DevEvent event, std::function<void(void*)> listener)
{
    std::scoped_lock lock(m_listenerLock);
    std::string id;
    m_subscriptionIds->GetIdentity(id);
    ListenerList& list = m_listeners[event];
    list.push_back(std::move(listener));
    m_subscriptions[id] = {&list, std::prev(list.end())};
    return id;
}

int DeviceBase::Unsubscribe(const std::string& id)
{
    std::scoped_lock lock(m_listenerLock);
    const auto found = m_subscriptions.find(id);
    if (found == m_subscriptions.end())
        return 1;
    found->second.first->erase(found->second.second);
    m_subscriptions.erase(found);
    m_subscriptionIds->ReleaseIdentity(id);
    return 0;
}

void DeviceBase::SetDataCallback(std::function<void(const std::wstring&, void*)> callback)
{
    std::scoped_lock lock(m_callbackLock);
    m_dataCallback = std::move(callback);
}

void DeviceBase::CallDataCallback(void* record)
{
    // Most devices have no callback: the name is copied (and allocated) for one only.
    {
        std::scoped_lock lock(m_callbackLock);
        if (!m_dataCallback)
            return;
    }
    const std::wstring name = GetName();
    std::scoped_lock lock(m_callbackLock);
    if (m_dataCallback)
        m_dataCallback(name, record);
}

// ---- the main window ----

void DeviceBase::PostStatus(const std::wstring& text)
{
    if (m_host)
        m_host->PostStatusText(text);
}

void DeviceBase::Popup(const std::wstring& text)
{
    const winmsg::HWND main = winmsg::GetMainWindow();
    if (main)
        winmsg::SendMessage(main, winmsg::WM_POPUP_TEXT, reinterpret_cast<winmsg::WPARAM>(text.c_str()),
                            winmsg::kPopupIcon);
}

void DeviceBase::NotifyCanClose(int allowed)
{
    const winmsg::HWND main = winmsg::GetMainWindow();
    if (main) {
        winmsg::SendMessage(main, winmsg::WM_CAN_CLOSE, static_cast<winmsg::WPARAM>(allowed),
                            winmsg::kCanCloseMark);
        return;
    }
    // As the program's own sender says it: the debugger output of this platform is standard error.
    std::fputs("NotifyCanClose NULL\n", stderr);
}
