#pragma once

// A device that records what a view asks of it: its model, the element count in its information record,
// the listeners it holds, and the view and connection calls in order. Everything else answers inertly.

#include "app/sdk/tests/StubDevice.h"
#include "base/MemBuffer.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace liftgauge::fakes {

class FakeDevice final : public sdktest::StubDevice {
public:
    std::wstring model = L"QW760";
    int elements = 4;
    bool connects = true;
    std::vector<std::wstring> calls; // "StopView 电梯能效视图 6", "Disconnect 电梯能效视图", ...
    std::map<std::string, std::function<void(void*)>> listeners;
    int nextId = 0;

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
};

} // namespace liftgauge::fakes
