// A QW760 of one unit for the harmonic views' tests: it takes the connection, tells the view its one unit
// and keeps the lost-link listener the view subscribes, so that a test can call it; a test's own double
// derives from it and plays start and stop as it needs.
#pragma once

#include "app/sdk/tests/StubDevice.h"
#include "base/MemBuffer.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace overtoniatest {

class OneUnitDevice : public sdktest::StubDevice {
public:
    std::wstring GetModel() override { return model; }
    bool Connect(const std::wstring&) override { return true; }
    int GetInfoData(int type, Utility::MemBuffer** buffer, int) override
    {
        if (type != 0 || !buffer || !*buffer)
            return 1;
        (*buffer)->Alloc(4);
        const int32_t units = 1;
        std::memcpy((*buffer)->GetBuffer(), &units, 4);
        return 0;
    }
    std::string Subscribe(DevEvent event, std::function<void(void*)> listener) override
    {
        if (event == DevEvent::Disconnected)
            disconnected = std::move(listener);
        return "sub";
    }
    std::wstring model = L"QW760";
    std::function<void(void*)> disconnected;
};

} // namespace overtoniatest
