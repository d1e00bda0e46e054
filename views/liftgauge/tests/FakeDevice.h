#pragma once

// A device that records what a view asks of it: its model, the element count in its information record,
// the listeners it holds, and the view and connection calls in order. As the suite's devices do, stopping
// the last running view disconnects the device, and its listeners hear that at once, on the caller's
// thread. Everything else answers inertly.

#include "app/sdk/tests/StubDevice.h"
#include "base/MemBuffer.h"

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace liftgauge::fakes {

class FakeDevice final : public sdktest::StubDevice {
public:
    std::wstring model = L"QW760";
    int elements = 4;
    bool connects = true;
    std::vector<std::wstring> calls; // "StopView 电梯能效视图 6", "Disconnect 电梯能效视图", ...
    std::map<std::string, std::function<void(void*)>> listeners; // by id: "<event>#<n>"
    std::set<std::wstring> views;                                // the views running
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
        views.insert(view);
        return true;
    }
    bool StopView(const std::wstring& view, int mode) override
    {
        calls.push_back(L"StopView " + view + L" " + std::to_wstring(mode));
        if (views.erase(view) > 0 && views.empty())
            Raise(DevEvent::Disconnected);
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

    // Calls the listeners of this event, on the caller's thread; a listener may unsubscribe meanwhile.
    void Raise(DevEvent event)
    {
        const std::string prefix = std::to_string(static_cast<int>(event)) + "#";
        const auto heard = listeners;
        for (const auto& [id, listener] : heard)
            if (id.rfind(prefix, 0) == 0 && listeners.count(id))
                listener(nullptr);
    }
};

} // namespace liftgauge::fakes
