/*
 * Supplies a body for the whole IDevice interface, so a test double compiles after overriding just
 * the operations its test exercises. The class holds no state, so the answers are fixed and no
 * call influences a later one. The boolean answers differ: Create and Close report true, while
 * Connect, StartView, StopView and Disconnect report false.
 */
#pragma once

// A device that answers every IDevice operation inertly (no interfaces, nothing connected, every call
// refused or without effect), for tests whose doubles only need to play a few operations: they derive from
// it and override those.
#include "app/sdk/IDevice.h"

#include <functional>
#include <string>

namespace sdktest {

class StubDevice : public IDevice {
public:
    bool QueryInterface(int, void** out) override
    {
        if (out)
            *out = nullptr;
        return false;
    }
    bool Create(const DeviceCreateInfo*) override { return true; }
    std::wstring GetModel() override { return L"QW760"; }
    std::wstring GetId() override { return {}; }
    void SetName(const std::wstring&) override {}
    std::wstring GetName() override { return {}; }
    void SetConnectInfo(const std::wstring&, int, const TCP_PARAM&, const GPIB_PARAM&, const RS232_PARAM&,
                        const USB_PARAM&) override
    {
    }
    // Leaves the outputs as the caller passed them, so the caller has to initialise them.
    void GetConnectInfo(std::wstring&, int&, TCP_PARAM&, GPIB_PARAM&, RS232_PARAM&, USB_PARAM&) override {}
    void SetIpAddress(const std::wstring&) override {}
    std::wstring GetIpAddress() override { return {}; }
    bool Connect(const std::wstring&) override { return false; }
    bool StartView(const std::wstring&, int, bool) override { return false; }
    bool StopView(const std::wstring&, int) override { return false; }
    bool Disconnect(const std::wstring&) override { return false; }
    bool IsConnected() override { return false; }
    int GetState() override { return 0; }
    bool SetState(int) override { return false; }
    // Returns 0 without writing the record-set pointer. A caller must start from a null pointer,
    // and a double that plays recordings overrides this.
    int OpenRecordFile(const wchar_t*, IRecordSet**) override { return 0; }
    int Reserved19() override { return 0; }
    void Reserved20() override {}
    int GetInfoData(int, Utility::MemBuffer**, int) override { return 0; }
    int GetInfoDataEx(int, Utility::MemBuffer**, int) override { return 0; }
    void AddDisplay(IBase*) override {}
    void AddAnalysis(IBase*) override {}
    bool Close(bool) override { return true; }
    // Drops the callback and returns an empty id, so no event ever reaches the subscriber.
    std::string Subscribe(DevEvent, std::function<void(void*)>) override { return {}; }
    int Unsubscribe(const std::string&) override { return 0; }
    void SetDataCallback(std::function<void(const std::wstring&, void*)>) override {}
};

} // namespace sdktest
