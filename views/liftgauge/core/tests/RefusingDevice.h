#pragma once

// A controller that refuses one operation of the analyser's (answering `refusal` without passing the call
// on) and a device that hands it out, for the lift tests of a set-up the instrument does not take. The
// controller's operations are written from the interface's generated declarations
// (ForwardingController.inc, made by make_forwarder.py).

#include "app/device/IDevController.h"
#include "app/device/QwDevice.h"
#include "app/sdk/tests/StubDevice.h"

#include <string>
#include <vector>

namespace liftgauge::refusing {

using device::QwDateTime;

// The device's controller with one operation refused: it answers `refusal` without passing the call on.
class RefusingController final : public device::IDevController {
public:
    RefusingController(device::IDevController* inner, std::string refused, int refusal)
        : m_inner(inner), m_refused(std::move(refused)), m_refusal(refusal)
    {
    }
    bool QueryInterface(int id, void** out) override { return m_inner->QueryInterface(id, out); }
#include "ForwardingController.inc"

private:
    bool Pass(const char* name) const
    {
        return m_refused != name;
    }

    device::IDevController* m_inner;
    std::string m_refused;
    int m_refusal;
};

// A device that hands out a refusing controller and passes its model, its information and the connection
// and view calls on to the real device, recording the latter.
class RefusingDevice final : public sdktest::StubDevice {
public:
    RefusingDevice(IDevice& inner, device::IDevController& refusing) : m_inner(inner), m_refusing(refusing) {}
    bool QueryInterface(int id, void** out) override
    {
        if (id != IID_DEV_CONTROLLER)
            return false;
        *out = static_cast<IBase*>(&m_refusing);
        return true;
    }
    std::wstring GetModel() override { return m_inner.GetModel(); }
    int GetInfoData(int type, Utility::MemBuffer** buffer, int index) override
    {
        return m_inner.GetInfoData(type, buffer, index);
    }
    bool Connect(const std::wstring& requester) override
    {
        calls.push_back(L"Connect");
        return m_inner.Connect(requester);
    }
    bool StartView(const std::wstring& view, int mode, bool live) override
    {
        calls.push_back(L"StartView");
        return m_inner.StartView(view, mode, live);
    }
    bool StopView(const std::wstring& view, int mode) override
    {
        calls.push_back(L"StopView");
        return m_inner.StopView(view, mode);
    }
    bool Disconnect(const std::wstring& requester) override
    {
        calls.push_back(L"Disconnect");
        return m_inner.Disconnect(requester);
    }
    std::vector<std::wstring> calls;

private:
    IDevice& m_inner;
    device::IDevController& m_refusing;
};

} // namespace liftgauge::refusing
