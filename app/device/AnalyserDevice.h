#pragma once

// What the devices of both analyser families (QwDevice, Qw750Device) do alike, written once: the connect
// steps around the family's own identification and settings read, the arbitration of the display mode
// between the views (StartView), the mode switch, the poll interval, the request rules of GetInfoData, the
// read cycle's refusal of an undecodable block, and the services their controllers ask of the device.
// A family supplies its steps (the hooks below) and keeps its own data: its information record or cache,
// its update blocks, the attach of its displays, and the update rate it keeps.
//
// Threads: as DeviceBase. StartView, ApplyMode and GetInfoData run on the user-interface thread,
// ExecuteConnect on the connect worker or the acquisition thread, ReadFrame and UpdatePollInterval on the
// acquisition thread; the controller services on the thread of the controller call.

#include "app/device/AnalyserModeSwitch.h"
#include "app/device/DeviceBase.h"
#include "app/device/DisplayList.h"
#include "app/device/IDevController.h"
#include "app/scpi/QWSCPIComm.h"
#include "app/sdk/IComponent.h"
#include "app/sdk/IDisplay.h"
#include "base/MemBuffer.h"
#include "compat/winmsg/WinMsg.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace device {

// The texts of the display modes, by mode number; empty for a number without one.
std::wstring ModeText(int mode);

// The texts both families tell the user.
namespace analyser_text {
inline constexpr const wchar_t* kLinkFailed = L"连接设备失败，请确认设备网络是否配置正确!";
inline constexpr const wchar_t* kLinkLost = L"设备已断开连接，请确认网络状态是否良好!";
inline constexpr const wchar_t* kChannelMismatch = L"创建或搜索到的设备通道数不一致，已临时修正设备通道数!";
inline constexpr const wchar_t* kSettingsFailed = L"获取设备信息失败，请确认设备网络是否稳定!";
inline constexpr const wchar_t* kBadData = L"终端设备数据异常,请检查设备配置状态!";
} // namespace analyser_text

// How a family's display modes share the instrument, as StartView reads it.
struct AnalyserModeRules {
    // The modes that run together (the normal modes): a view in one of them starts beside a view in any
    // other, and needs no switch while the instrument shows one of them.
    bool (*isNormal)(int mode);
    // How long the instrument may take to show a new mode: after a switch it does not show yet, the mode is
    // asked once more this long after (zero: never asked again).
    std::chrono::milliseconds settle;
    // Whether a switch announces the new mode (DevEvent::ModeChanged) only when the instrument shows the
    // very mode asked for; otherwise a switch is announced whenever the instrument shows a mode that runs
    // together with it.
    bool announceExactOnly;
};

// The ExecuteConnect step after the link opened, as a family's FitToInstrument answers it.
enum class InstrumentFit {
    NoAnswer,  // the instrument did not answer: the link is taken for lost
    AsCreated, // the instrument has what the device was created for
    Corrected, // the device was fitted to what the instrument has (the user is told)
};

// OwnerT is the family's controller-owner interface (which the controller is made with), CommT its
// connection object, ControllerT its controller, DisplayT the display interface its views attach.
template <class OwnerT, class CommT, class ControllerT, class DisplayT>
class AnalyserDevice : public DeviceBase, private OwnerT {
public:
    int GetInfoData(int type, Utility::MemBuffer** buffer, int index) final;
    // Takes the view's display off the list; once it returns the device calls it no more (a delivery in
    // progress on the acquisition thread is waited for).
    void RemoveDisplay(IBase* view) final;
    // Grants the view its mode when no running view needs another (else tells the user which views to stop),
    // switches the instrument to it when it does not show it, and starts reading when asked.
    bool StartView(const std::wstring& view, int mode, bool startReading) override;

    bool ReadDeviceSettings() final;
    void ExecuteConnect() final;
    void CloseConnection() final;
    int UpdatePollInterval() final;
    bool ReadFrame() final;
    int ApplyMode(int mode) final;

    // For tests and tools in this process: the controller and the connection object (null before Create).
    ControllerT& Controller() { return m_controller; }
    CommT* Comm() { return m_comm.get(); }

protected:
    explicit AnalyserDevice(const AnalyserModeRules& modes);

    // Create's step: the connection object for the instrument's address (the Ethernet block of info) with
    // `channels` elements, handed to the controller.
    void MakeComm(const DeviceCreateInfo& info, int channels);
    // For the family's destructor, which must call it (in a base's destructor the family's parts that
    // Close releases are gone): closes the device unless it is closing, then the link.
    void CloseOnDestroy();

    // One exchange of the connection object on the link.
    template <class F> int Link(F&& call)
    {
        return RunOnLink([&] { return call(*m_comm); });
    }
    // The read cycle's rule for a block that cannot be decoded: the status text says so, and the update
    // ends there. True when code is that refusal.
    bool RefusedBlock(int code);
    // The names of the running views, each after a blank line, as the texts that ask to stop them list them.
    std::wstring RunningViewList();

    ControllerT m_controller;
    DisplayList<DisplayT> m_displays;
    std::unique_ptr<CommT> m_comm;

private:
    // The family's steps.
    // ExecuteConnect's step after the link opened: asks the instrument what the family sizes the device by
    // (its element count, ...) and fits the device to the answer.
    virtual InstrumentFit FitToInstrument() = 0;
    // Reads the instrument's settings into the family's record: false when a query it needs failed.
    virtual bool ReadSettings() = 0;
    // Reads one update and hands it on (the device is connected and has its connection object): false when
    // the read failed.
    virtual bool ReadUpdate() = 0;
    // Copies part `type` (0 to 6) of the device information into buffer under the family's lock: 0, or 1
    // when there is no such part.
    virtual int CopyInfo(int type, Utility::MemBuffer& buffer, int index) = 0;
    // The instrument shows `mode` for the view being started (before the view is recorded).
    virtual void ModeEntered(int) {}
    // StartView is about to start reading.
    virtual void BeforeReading() {}

    // The mode the instrument shows, or none when it did not answer.
    std::optional<int> ShownMode();
    bool Together(std::optional<int> a, int b) const
    {
        return a && (*a == b || (m_modes.isNormal(*a) && m_modes.isNormal(b)));
    }

    // OwnerT: the controller's services.
    int RunControllerCall(const std::function<int()>& exchange) final { return RunOnLink(exchange); }
    void LinkFailed() final { DropFailedLink(); }
    void DisconnectAsked() final { DropLink(); }
    void AnnounceSettings() final
    {
        Notify(DevEvent::SettingsChanged);
        TellApplication();
    }
    void RecomputePollInterval() final { UpdatePollInterval(); }
    IDevice* OwnerDevice() final { return this; }

    const AnalyserModeRules m_modes;
};

template <class OwnerT, class CommT, class ControllerT, class DisplayT>
AnalyserDevice<OwnerT, CommT, ControllerT, DisplayT>::AnalyserDevice(const AnalyserModeRules& modes)
    : m_controller(static_cast<OwnerT&>(*this)), m_modes(modes)
{
    AddInterface(IID_DEV_CONTROLLER, static_cast<::IDevController*>(&m_controller));
    SetPollInterval(50);
}

template <class OwnerT, class CommT, class ControllerT, class DisplayT>
void AnalyserDevice<OwnerT, CommT, ControllerT, DisplayT>::MakeComm(const DeviceCreateInfo& info,
                                                                    int channels)
{
    const std::string address = info.ethernet.Host();
    m_comm = std::make_unique<CommT>(std::wstring(address.begin(), address.end()), channels);
    m_controller.SetComm(m_comm.get());
}

template <class OwnerT, class CommT, class ControllerT, class DisplayT>
void AnalyserDevice<OwnerT, CommT, ControllerT, DisplayT>::CloseOnDestroy()
{
    if (!IsClosing())
        Close(true);
    if (m_comm)
        m_comm->Disconnect();
}

template <class OwnerT, class CommT, class ControllerT, class DisplayT>
void AnalyserDevice<OwnerT, CommT, ControllerT, DisplayT>::ExecuteConnect()
{
    if (IsConnected())
        return;
    if (ConnectLink(m_comm.get()) != 0) {
        LinkOpenFailed(analyser_text::kLinkFailed, m_comm ? m_comm->LastOpenError() : 0);
        return;
    }
    switch (FitToInstrument()) {
    case InstrumentFit::NoAnswer:
        ConnectFailed(analyser_text::kLinkLost);
        CloseOnLink();
        return;
    case InstrumentFit::Corrected:
        PostAndPopup(analyser_text::kChannelMismatch);
        break;
    case InstrumentFit::AsCreated:
        break;
    }
    if (ReadDeviceSettings()) {
        ConnectSucceeded();
        return;
    }
    ConnectFailed(analyser_text::kSettingsFailed);
    CloseOnLink();
}

template <class OwnerT, class CommT, class ControllerT, class DisplayT>
bool AnalyserDevice<OwnerT, CommT, ControllerT, DisplayT>::ReadDeviceSettings()
{
    if (!m_comm || !ReadSettings())
        return false;
    Notify(DevEvent::SettingsChanged);
    Notify(DevEvent::Group6Changed);
    // The property panel shows the settings read.
    TellApplication();
    return true;
}

template <class OwnerT, class CommT, class ControllerT, class DisplayT>
void AnalyserDevice<OwnerT, CommT, ControllerT, DisplayT>::CloseConnection()
{
    if (m_comm)
        m_comm->Disconnect();
}

template <class OwnerT, class CommT, class ControllerT, class DisplayT>
int AnalyserDevice<OwnerT, CommT, ControllerT, DisplayT>::UpdatePollInterval()
{
    uint32_t rate = 50;
    m_controller.GetRate(rate);
    const int interval = AnalyserPollInterval(rate);
    SetPollInterval(interval);
    return interval;
}

template <class OwnerT, class CommT, class ControllerT, class DisplayT>
bool AnalyserDevice<OwnerT, CommT, ControllerT, DisplayT>::ReadFrame()
{
    if (!IsConnected() || !m_comm)
        return false;
    return ReadUpdate();
}

template <class OwnerT, class CommT, class ControllerT, class DisplayT>
bool AnalyserDevice<OwnerT, CommT, ControllerT, DisplayT>::RefusedBlock(int code)
{
    if (code != SCPI_COMM::result::BlockRefused)
        return false;
    PostStatus(analyser_text::kBadData);
    return true;
}

template <class OwnerT, class CommT, class ControllerT, class DisplayT>
int AnalyserDevice<OwnerT, CommT, ControllerT, DisplayT>::ApplyMode(int mode)
{
    if (!m_comm)
        return 1;
    const int code = Link([&](auto& c) { return SwitchDisplayMode(c, mode); });
    if (code != 0)
        return 1;
    PostStatus(L"当前模式已更改为: " + ModeText(mode));
    return 0;
}

template <class OwnerT, class CommT, class ControllerT, class DisplayT>
std::optional<int> AnalyserDevice<OwnerT, CommT, ControllerT, DisplayT>::ShownMode()
{
    int shown = -1;
    if (Link([&](auto& comm) { return comm.GetDisplayMode(shown); }) != 0)
        return std::nullopt;
    return shown;
}

template <class OwnerT, class CommT, class ControllerT, class DisplayT>
std::wstring AnalyserDevice<OwnerT, CommT, ControllerT, DisplayT>::RunningViewList()
{
    std::wstring text;
    for (const auto& entry : Views())
        text += L"\r\n\r\n" + entry.first;
    return text;
}

template <class OwnerT, class CommT, class ControllerT, class DisplayT>
bool AnalyserDevice<OwnerT, CommT, ControllerT, DisplayT>::StartView(const std::wstring& view, int mode,
                                                                     bool startReading)
{
    if (IsClosing())
        return false;
    auto& views = Views();
    if (!views.empty()) {
        const int running = views.begin()->second;
        if (!Together(running, mode)) {
            Box(L"设备当前模式为[" + ModeText(running) + L"],而视图[" + view + L"]要求切换到模式为[" +
                    ModeText(mode) + L"]\r\n\r\n您必须先停止以下视图，才能继续执行：" + RunningViewList(),
                L"提示", compat::winmsg::MB_OK);
            return false;
        }
        views[view] = mode;
    }
    bool announce = false;
    const bool shownNormal = m_modes.isNormal(mode) && [&] {
        const std::optional<int> shown = ShownMode();
        return shown && m_modes.isNormal(*shown);
    }();
    if (!shownNormal) {
        std::optional<int> shown;
        if (ApplyMode(mode) == 0) {
            shown = ShownMode();
            if (!Together(shown, mode) && m_modes.settle.count() > 0) {
                // The user-interface thread waits, serving the sends other threads make to its windows.
                compat::winmsg::WaitServingSends([] { return false; }, m_modes.settle);
                shown = ShownMode();
            }
        }
        if (!Together(shown, mode)) {
            Box(L"设备切换模式为[" + ModeText(mode) + L"]失败，请查看设备并确保可以切换模式", L"操作提示",
                compat::winmsg::MB_OK);
            return false;
        }
        announce = !m_modes.announceExactOnly || *shown == mode;
    }
    ModeEntered(mode);
    views[view] = mode;
    if (announce) {
        int value = mode;
        Notify(DevEvent::ModeChanged, &value);
    }
    if (startReading && GetState() != 1) {
        BeforeReading();
        if (!StartReadingOrDrop())
            return false;
    }
    return true;
}

template <class OwnerT, class CommT, class ControllerT, class DisplayT>
int AnalyserDevice<OwnerT, CommT, ControllerT, DisplayT>::GetInfoData(int type, Utility::MemBuffer** buffer,
                                                                      int index)
{
    if (!buffer || !*buffer)
        return 10;
    if (type < 0 || type > 6)
        return 9;
    return CopyInfo(type, **buffer, index);
}

template <class OwnerT, class CommT, class ControllerT, class DisplayT>
void AnalyserDevice<OwnerT, CommT, ControllerT, DisplayT>::RemoveDisplay(IBase* view)
{
    if (DisplayT* display = sdk::QueryAs<DisplayT>(view, IID_DISPLAY))
        m_displays.Remove(display);
}

} // namespace device
