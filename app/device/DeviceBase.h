#pragma once

// The common part of every device family: identity and connection settings, the connection by requester
// behind the connecting dialog, the device events, the acquisition thread and the turns on the link.
// A family derives, supplies the family steps (slots 29 to 38) and the family operations of IDevice
// (Create extended, StartView, OpenRecordFile, GetInfoData, AddDisplay) and ends its own parts in
// ReleaseFamilyParts.
//
// Threads: IDevice operations run on the user-interface thread (the thread that constructed the device).
// The connect worker runs ExecuteConnect; the acquisition thread runs ExecuteConnect once (only when the
// link was lost before the thread began), then the read cycles (UpdatePollInterval, ReadFrame) and, after
// three failed reads, the disconnect step. The fields
// these threads share are atomic or guarded by m_infoLock. Every exchange a family makes on its link goes
// through RunOnLink (the turns of IDevice.h).

#include "app/device/InterfaceTable.h"
#include "app/device/LinkTurns.h"
#include "app/sdk/DeviceCreateInfo.h"
#include "app/sdk/IDevice.h"
#include "base/MemBuffer.h"
#include "base/SmartPtr.h"
#include "compat/winmsg/WinMsg.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

class IConnectingDialog;
class IDeviceHost;
class IdentityMaster;

class DeviceBase : public IDevice {
public:
    DeviceBase();
    // A family closes its device before destroying it; a device destroyed unclosed still ends its thread.
    ~DeviceBase() override;
    DeviceBase(const DeviceBase&) = delete;
    DeviceBase& operator=(const DeviceBase&) = delete;

    // IDevice: the common operations.
    bool QueryInterface(int id, void** out) override;
    // Copies model, name, id, comtype and the four blocks, and keeps the host; families extend it. False
    // for a null record.
    bool Create(const DeviceCreateInfo* info) override;
    std::wstring GetModel() override;
    std::wstring GetId() override;
    void SetName(const std::wstring& name) override;
    std::wstring GetName() override;
    // An Ethernet block without its NUL (16 characters) is refused: nothing changes, no event.
    void SetConnectInfo(const std::wstring& model, int comtype, const TCP_PARAM& ethernet,
                        const GPIB_PARAM& gpib, const RS232_PARAM& rs232, const USB_PARAM& usb) override;
    void GetConnectInfo(std::wstring& model, int& comtype, TCP_PARAM& ethernet, GPIB_PARAM& gpib,
                        RS232_PARAM& rs232, USB_PARAM& usb) override;
    // An address of more than 15 characters (in the ANSI code page) is refused: nothing changes, no event.
    void SetIpAddress(const std::wstring& address) override;
    std::wstring GetIpAddress() override;
    bool Connect(const std::wstring& requester) override;
    bool StopView(const std::wstring& view, int mode) override;
    bool Disconnect(const std::wstring& requester) override;
    bool IsConnected() override { return m_connected.load(); }
    int GetState() override { return m_state.load(); }
    bool SetState(int state) override;
    int Reserved19() override { return 0; }
    void Reserved20() override {}
    int GetInfoDataEx(int, Utility::MemBuffer**, int) override { return 9; }
    void AddAnalysis(IBase* analysis) override;
    // The common steps, then the property panel lets go of the device, then ReleaseFamilyParts. True.
    bool Close(bool quiet) override;
    std::string Subscribe(DevEvent event, std::function<void(void*)> listener) override;
    int Unsubscribe(const std::string& id) override;
    void SetDataCallback(std::function<void(const std::wstring&, void*)> callback) override;

    // The family steps, slots 29 to 38.
    virtual int GetUpdateRate() = 0;
    virtual bool ReadDeviceSettings() = 0;
    // Returns at once when connected; otherwise opens the link with the block of the comtype, identifies
    // the instrument and ends with ConnectSucceeded, or tells the user why not and closes the link. Never
    // throws on an instrument failure.
    virtual void ExecuteConnect() = 0;
    // Closes the link; harmless when it is closed.
    virtual void CloseConnection() = 0;
    virtual int UpdatePollInterval() = 0;
    // Reads one update and hands it on; false when the read failed.
    virtual bool ReadFrame() = 0;
    // 0 when the instrument took the mode.
    virtual int ApplyMode(int mode) = 0;
    virtual void ResetFirstUse() { m_firstUse = false; }
    virtual bool Reserved37() { return false; }
    virtual bool IsFirstUse() { return m_firstUse.load(); }

    // Runs one exchange on the link in its turn (IDevice.h) and returns its result: on the acquisition
    // thread after every waiting call, on any other thread after at most the exchange in flight (the
    // user-interface thread waiting through IDeviceHost::WaitForCall). An exception of the exchange gives 1.
    // Never call it from inside an exchange.
    int RunOnLink(const std::function<int()>& exchange);

    // The poll interval in milliseconds, as the family last set it.
    int PollInterval() const { return m_pollInterval.load(); }
    bool IsReading() const { return m_reading.load(); }
    bool IsClosing() const { return m_closing.load(); }

protected:
    // Fires event to its listeners in subscription order, on this thread, with the listener lock held.
    int Notify(DevEvent event, void* parameter = nullptr);
    // A status text and a popup (a synchronous send to the main window; nothing without one). Neither is
    // ever made while holding a lock of the device.
    void PostStatus(const std::wstring& text);
    void Popup(const std::wstring& text);
    // The status text, then the same text as a popup.
    void PostAndPopup(const std::wstring& text);

    // The disconnect, start-reading, stop-reading and join-thread steps.
    void DoDisconnect();
    // An exchange of this thread on the link failed: the disconnect step, then the link is closed once
    // more. Nothing when the link has been opened again since that exchange (a stop and a new connection
    // came in between): the failure was the old link's, and the link in use is left alone.
    void DropFailedLink();
    // The same without closing the link once more: only the disconnect step.
    void DisconnectFailedLink();
    // The disconnect step, then the link is closed once more (in its turn), whichever link is open.
    void DropLink();
    void StartReading();
    void StopReading();
    void JoinThread();
    // The end of a successful ExecuteConnect: the texts, connected, event 7.
    void ConnectSucceeded();
    // A step of ExecuteConnect failed: the status text and the popup, and the text is kept as the reason
    // that Connect's warning gives.
    void ConnectFailed(const std::wstring& reason);
    // The link could not be opened: as ConnectFailed with text, and over Ethernet the reason also says
    // why, from the errno value of the transport's connect (0: it opened, and the instrument did not
    // answer).
    void LinkOpenFailed(const std::wstring& text, int error);
    // Where the device is reached, as its connection settings say: "网络 <address>:<port>", "COM<n>, <baud>
    // 波特", "GPIB 板卡 <b> 地址 <p>_<s>" or "USB 接口 <n>".
    std::wstring Whereabouts();
    // Opens comm's link with the parameter block of the connection type, as one exchange on the link: its
    // code, or 1 without a connection object or for a type without a block.
    template <class Comm> int ConnectLink(Comm* comm)
    {
        if (!comm)
            return 1;
        const int type = Comtype();
        const Utility::SmartPtr<Utility::MemBuffer> block = ParamBlockOf(type);
        if (!block)
            return 1;
        return OpenLink([&] { return comm->Connect(block, type); });
    }
    // Opens the link through open, as one exchange on the link that counts as a new opening of it: its
    // code.
    int OpenLink(const std::function<int()>& open)
    {
        return RunOnLink([&] {
            ++m_openings;
            return open();
        });
    }
    // Closes the link in its turn (CloseConnection as one exchange on the link).
    void CloseOnLink();
    // StartView's start of reading: when the device did not start reading, the user is told, the device
    // disconnects and its link is closed: false.
    bool StartReadingOrDrop();
    // Calls the data callback, when one is set, with the display name and record, under its lock.
    void CallDataCallback(void* record);

    void SetPollInterval(int milliseconds) { m_pollInterval.store(milliseconds); }
    void AddInterface(int id, void* object);
    // The block of the connection type and the type, as ExecuteConnect opens them.
    int Comtype();
    TCP_PARAM EthernetBlock();
    GPIB_PARAM GpibBlock();
    RS232_PARAM Rs232Block();
    USB_PARAM UsbBlock();
    // The parameter block of connection type `type` (0 Ethernet, 1 GPIB, 2 RS-232, 3 USB) as the link
    // opens it; null for another type.
    Utility::SmartPtr<Utility::MemBuffer> ParamBlockOf(int type);
    IDeviceHost* Host() const { return m_host; }
    // Tells the application object that this device's settings changed or were read again.
    void TellApplication();
    // A message box over the main window.
    static void Box(const std::wstring& text, const std::wstring& caption, compat::winmsg::UINT type);

    // The view table of StartView and StopView (user-interface thread).
    std::map<std::wstring, int>& Views() { return m_views; }

    // Close's family part: detach and forget the displays, free caches, blocks and the controller.
    virtual void ReleaseFamilyParts() {}

private:
    void RunConnectingDialog();
    void ConnectWorker(compat::winmsg::HWND dialog);
    void NotifyCanClose(int allowed);
    void CloseLink();
    // The disconnect step once its flag was cleared for the link's opening `opening`: the texts, the
    // event, and state 0 and the close only while no later opening of the link came. A link that was lost
    // (lost names why) is reported as lost, with the device's name and whereabouts; an empty lost is a
    // disconnect somebody asked for.
    void FinishDisconnect(unsigned opening, const std::wstring& lost = {});
    // Fails `opening` of the link, which was lost (lost says why): the disconnect step and (with closeAgain)
    // the link closed once more while it is the link's latest opening; nothing otherwise.
    void DropLinkOf(unsigned opening, const std::wstring& lost, bool closeAgain = true);
    // The text of a lost link: the device, where it is reached, why the link is taken for lost.
    std::wstring LostLinkText(const std::wstring& why);
    // The opening of the link this thread's last exchange on this device ran on (the latest opening when it
    // made none).
    unsigned LastExchangeOpening() const;
    void AcquisitionLoop();
    void ReadCycle();
    bool WaitForStart();
    void SleepPollInterval();
    bool OnUserInterfaceThread() const { return std::this_thread::get_id() == m_uiThread; }

    using Listener = std::function<void(void*)>;
    using ListenerList = std::list<Listener>;

    device::InterfaceTable m_interfaces;
    std::mutex m_infoLock; // model, name, id, comtype and the blocks
    int m_comtype = 0;
    std::wstring m_model;
    std::wstring m_name;
    std::wstring m_id;
    TCP_PARAM m_ethernet;
    GPIB_PARAM m_gpib;
    RS232_PARAM m_rs232;
    USB_PARAM m_usb;

    std::atomic<int> m_state{0};
    std::atomic<bool> m_connected{false};
    // Counts connections and reading starts: a read cycle that began before the latest of them belongs to a
    // session that is over, and its failed reads say nothing about the link in use now.
    std::atomic<unsigned> m_session{0};
    // Counts the openings of the link, each counted inside its turn: a failure on an opening that is over
    // says nothing about the link in use now.
    std::atomic<unsigned> m_openings{0};
    std::atomic<bool> m_reading{false};
    std::atomic<bool> m_closing{false};
    std::atomic<int> m_pollInterval{30};
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_firstUse{true};

    std::recursive_mutex m_listenerLock;
    std::map<DevEvent, ListenerList> m_listeners;
    std::map<std::string, std::pair<ListenerList*, ListenerList::iterator>> m_subscriptions;
    std::unique_ptr<IdentityMaster> m_subscriptionIds;

    std::recursive_mutex m_callbackLock;
    std::function<void(const std::wstring&, void*)> m_dataCallback;

    std::list<IBase*> m_analyses;
    std::set<std::wstring> m_requesters;
    std::map<std::wstring, int> m_views;

    // The start event (auto-reset) and the wake of the poll sleep share one lock.
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    bool m_startSignalled = false;
    // The acquisition thread has looked whether the link stands (the start that made it waits for this).
    bool m_threadLooked = false;
    // The connect worker and the acquisition thread never run a connect step at the same time: the second
    // finds the device connected and returns at once.
    std::mutex m_connectLock;
    std::thread m_acquisition;
    std::atomic<std::thread::id> m_acquisitionId{};
    const std::thread::id m_uiThread;

    // Why the last connection attempt failed, as its failed step said (user-interface thread and connect
    // worker, one after the other: the worker is joined before Connect reads it).
    std::mutex m_failureLock;
    std::wstring m_connectFailure;

    device::LinkTurns m_turns;
    IDeviceHost* m_host = nullptr;
    std::unique_ptr<IConnectingDialog> m_connectingDialog;
};
