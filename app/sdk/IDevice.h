#pragma once

#include "app/sdk/IBase.h"

#include <cstdint>
#include <functional>
#include <string>

class IRecordSet;
struct DeviceCreateInfo;
struct TCP_PARAM;
struct GPIB_PARAM;
struct RS232_PARAM;
struct USB_PARAM;
namespace Utility {
class MemBuffer;
}

// Events a device raises to its listeners; the parameter is null unless stated.
enum class DevEvent : int {
    NameChanged = 0,
    ConnectInfoChanged = 1,
    SettingsChanged = 2,
    Group3Changed = 3,
    Group4Changed = 4,
    Group5Changed = 5,
    Group6Changed = 6,
    Connected = 7,
    Disconnected = 8,
    ReadingStarted = 9,
    ReadingStopped = 10,
    StateChanged = 11,
    Closed = 12,
    ModeChanged = 13, // parameter: pointer to the new mode (int)
};

// One instrument of the device list as the rest of the suite sees it. Created by the device list for each
// entry and owned by its device-tree node, which deletes it through the virtual destructor. Views, tools
// and the property panel only borrow it. Operations run on the user-interface thread unless stated.
//
// Calls on the link. A device's link carries one exchange (a command and its reply, with the re-opens the
// connection object makes for it) at a time. The acquisition thread takes its turn before each exchange
// of a poll and lets every waiting call go first; so a controller call (IID_DEV_CONTROLLER), made on the
// user-interface thread or any other, waits at most for the exchange in flight and then makes its own. It
// never waits behind a queue of polls or behind the acquisition thread's further tries and re-opens of a
// dead link: with the transport's reply time-out T, it returns within 2 T. A call on the user-interface
// thread waits for its turn through IDeviceHost::WaitForCall, so the windows keep painting and the sends
// other threads make to them are served; its own exchange is bounded by the transport's time-outs. The
// call returns its result on the thread that made it.
class IDevice : public IBase {
public:
    // Slot 1.
    virtual ~IDevice() = default;

    // Slot 2: takes the identity, model, name, connection type and blocks of the device list's entry.
    virtual bool Create(const DeviceCreateInfo* info) = 0;
    virtual std::wstring GetModel() = 0;
    virtual std::wstring GetId() = 0;
    // Slot 5: sets the display name, then raises DevEvent::NameChanged.
    virtual void SetName(const std::wstring& name) = 0;
    // Slot 6: the display name (the device's label).
    virtual std::wstring GetName() = 0;
    virtual void SetConnectInfo(const std::wstring& model, int comtype, const TCP_PARAM& ethernet,
                                const GPIB_PARAM& gpib, const RS232_PARAM& rs232, const USB_PARAM& usb) = 0;
    virtual void GetConnectInfo(std::wstring& model, int& comtype, TCP_PARAM& ethernet, GPIB_PARAM& gpib,
                                RS232_PARAM& rs232, USB_PARAM& usb) = 0;
    virtual void SetIpAddress(const std::wstring& address) = 0;
    virtual std::wstring GetIpAddress() = 0;
    // Slot 11: connects (behind a modal progress dialog while a worker connects) when not connected yet
    // and registers the requester. On failure the device has told the user itself; false.
    virtual bool Connect(const std::wstring& requester) = 0;
    // Slot 12: arbitrates the instrument's mode between the views that run on it and starts live reading;
    // true when the view may run.
    virtual bool StartView(const std::wstring& view, int mode, bool startReading) = 0;
    virtual bool StopView(const std::wstring& view, int mode) = 0;
    // Slot 14: removes the requester; disconnects when none is left.
    virtual bool Disconnect(const std::wstring& requester) = 0;
    virtual bool IsConnected() = 0;
    // Slot 16: 0 idle, 1 live reading.
    virtual int GetState() = 0;
    virtual bool SetState(int state) = 0;
    // Slot 18: opens a recording for this device; the set goes to *out (hold it in an Utility::ReleasePtr).
    virtual int OpenRecordFile(const wchar_t* path, IRecordSet** out) = 0;
    // Slots 19 and 20: reserved; 0 and nothing.
    virtual int Reserved19() = 0;
    virtual void Reserved20() = 0;
    virtual int GetInfoData(int type, Utility::MemBuffer** buffer, int index) = 0;
    virtual int GetInfoDataEx(int type, Utility::MemBuffer** buffer, int index) = 0;
    // Slot 23: asks view for IID_DISPLAY (or IID_PM_VIEW for the power meters), attaches and shows it and
    // keeps it in the display list; a view without the interface is ignored. The view stays the caller's.
    virtual void AddDisplay(IBase* view) = 0;
    // Slot 24: appends a non-null analysis to the analysis list (not owned).
    virtual void AddAnalysis(IBase* analysis) = 0;
    // Slot 25: final: stops reading, disconnects, joins the device's thread and drops its displays; with
    // quiet set no DevEvent::Closed is raised.
    virtual bool Close(bool quiet) = 0;
    // Slot 26: listener is called on the thread that raises the event; returns the subscription id.
    virtual std::string Subscribe(DevEvent event, std::function<void(void*)> listener) = 0;
    // Slot 27: 0 removed, 1 when id is not subscribed.
    virtual int Unsubscribe(const std::string& id) = 0;
    // Slot 28: replaces the data callback (an empty one clears it). Called on the acquisition thread once
    // per complete update with the device's name and its QW_DATA_EX record (null when none is read),
    // valid only during the call.
    virtual void SetDataCallback(std::function<void(const std::wstring&, void*)> callback) = 0;
    // Slot 29: takes a view given to AddDisplay off the device's list, for a view that stops or goes away;
    // once it returns the device calls the view no more. Devices that keep their displays until Close
    // ignore it.
    virtual void RemoveDisplay(IBase* view) { (void)view; }
};

// The analysers' controller (IID_DEV_CONTROLLER on an analyser device), as far as the shell uses it.
class IDevController : public IBase {
public:
    // 1 (buffer untouched) when buffer is null or shorter than the element count; otherwise one byte per
    // element, non-zero when installed, and 0.
    virtual int GetElementInstalledList(std::uint8_t* buffer, int length) = 0;
    // Writes '1' when a card reports a motor input, '0' when none does, nothing when a query fails;
    // returns the SCPI result code.
    virtual int GetSystemVersionCardMotor(char* motor) = 0;

protected:
    ~IDevController() = default;
};

// The power meters' and the data recorder's controllers, answered for IID_DEV_CONTROLLER by their devices.
// Their operations belong to the device families (the power meters': app/sdk/IPMDevController.h).
//
// The recorder's operations that the property panel uses, in the controller's slot order (see
// app/device/MXRDevController.h for their results): versions into a buffer of *length bytes, the board
// count, the 0-based channels of the active (or inactive) list into list (room for kMaxChannels entries),
// the channel chosen by SelectChannel (1-based) and the trigger settings, and the device's table of six
// 3-byte channel pairs.
class IMXRDevController : public IBase {
public:
    static constexpr int kMaxChannels = 32;

    virtual int GetVersion(char* buffer, int* length) = 0;     // slot 2
    virtual int GetHardVersion(char* buffer, int* length) = 0; // slot 3
    virtual int GetBoardNumber(int* number) = 0;               // slot 4
    virtual int GetChannels(int* list, int* count, bool active) = 0;
    virtual int SelectChannel(int channel) = 0;
    virtual int GetChannelScale(int* value) = 0;
    virtual int GetChannelVoltage(int* value) = 0;
    virtual int GetChannelLineFilter(int* value) = 0;
    virtual int GetChannelMeasureFilter(int* value) = 0;
    virtual int GetTriggerMode(int* value) = 0;
    virtual int GetTriggerChannel(int* value) = 0;
    virtual int GetTriggerType(int* value) = 0;
    virtual int GetTriggerVoltageMax(double* value) = 0;
    virtual int GetTriggerVoltageMin(double* value) = 0;
    virtual int SetChannelScale(int value) = 0;
    virtual int SetChannelMeasureVoltage(int value) = 0;
    virtual int SetChannelLineFilter(int value) = 0;
    virtual int SetChannelMeasureFilter(int value) = 0;
    virtual int SetTriggerMode(int value) = 0;
    virtual int SetTriggerType(int value) = 0;
    virtual int SetTriggerVoltageMax(double value) = 0;
    virtual int SetTriggerVoltageMin(double value) = 0;
    virtual const std::uint8_t* GetChannelPairs(const std::uint8_t** out, int* count) = 0;
    virtual int SetChannelPairs(const char* entries, int count) = 0;

protected:
    ~IMXRDevController() = default;
};
