#pragma once

// A device that records what a view asks of it: its model, the element count in its information record,
// the listeners it holds, and the view and connection calls in order.

#include "app/sdk/IDevice.h"
#include "base/MemBuffer.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace liftgauge::fakes {

class FakeDevice final : public IDevice {
public:
    std::wstring model = L"QW760";
    int elements = 4;
    bool connects = true;
    std::vector<std::wstring> calls; // "StopView 电梯能效视图 6", "Disconnect 电梯能效视图", ...
    std::map<std::string, std::function<void(void*)>> listeners;
    int nextId = 0;

    bool QueryInterface(int, void** out) override
    {
        if (out)
            *out = nullptr;
        return false;
    }
    std::wstring GetModel() override { return model; }
    bool Connect(const std::wstring& requester) override
    {
        calls.push_back(L"Connect " + requester);
        return connects;
    }
    bool StartView(const std::wstring& view, int mode, bool) override
    {
        calls.push_back(L"StartView " + view + L" " + std::to_wstring(mode));
        return true;
    }
    bool StopView(const std::wstring& view, int mode) override
    {
        calls.push_back(L"StopView " + view + L" " + std::to_wstring(mode));
        return true;
    }
    bool Disconnect(const std::wstring& requester) override
    {
        calls.push_back(L"Disconnect " + requester);
        return true;
    }
    int GetInfoData(int, Utility::MemBuffer** buffer, int) override
    {
        if (!buffer || !*buffer)
            return 1;
        std::int32_t count = elements;
        (*buffer)->CopyData(&count, 4);
        return 0;
    }
    std::string Subscribe(DevEvent event, std::function<void(void*)> listener) override
    {
        const std::string id = std::to_string(static_cast<int>(event)) + "#" + std::to_string(nextId++);
        listeners[id] = std::move(listener);
        return id;
    }
    int Unsubscribe(const std::string& id) override { return listeners.erase(id) ? 0 : 1; }
    void RemoveDisplay(IBase*) override { calls.push_back(L"RemoveDisplay"); }

    bool Create(const DeviceCreateInfo*) override { return false; }
    std::wstring GetId() override { return {}; }
    void SetName(const std::wstring&) override {}
    std::wstring GetName() override { return {}; }
    void SetConnectInfo(const std::wstring&, int, const TCP_PARAM&, const GPIB_PARAM&, const RS232_PARAM&,
                        const USB_PARAM&) override
    {
    }
    void GetConnectInfo(std::wstring&, int&, TCP_PARAM&, GPIB_PARAM&, RS232_PARAM&, USB_PARAM&) override {}
    void SetIpAddress(const std::wstring&) override {}
    std::wstring GetIpAddress() override { return {}; }
    bool IsConnected() override { return false; }
    int GetState() override { return 0; }
    bool SetState(int) override { return false; }
    int OpenRecordFile(const wchar_t*, IRecordSet**) override { return 0; }
    int Reserved19() override { return 0; }
    void Reserved20() override {}
    int GetInfoDataEx(int, Utility::MemBuffer**, int) override { return 0; }
    void AddDisplay(IBase*) override {}
    void AddAnalysis(IBase*) override {}
    bool Close(bool) override { return false; }
    void SetDataCallback(std::function<void(const std::wstring&, void*)>) override {}
};

} // namespace liftgauge::fakes
