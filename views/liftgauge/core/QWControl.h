#pragma once

// The instrument side of the lift tests: CQWControl connects to the analyser, claims it for the lift view
// and sends the wizard's set-up (wiring, integration, rate and every installed element's inputs) before a
// test, and stops the integration and releases the instrument after it. Written against the device and
// controller interfaces, so it runs the same headless as in the view.
//
// The set-up stops at the first command the instrument refuses (any result but 0, the "no such setting"
// code 15 included): a test on an instrument that did not take its set-up would measure something else.
// Start then withdraws the view from the device and says which setting was refused.

#include "views/liftgauge/core/LiftSettings.h"

#include <string>

class IDevice;
namespace device {
class IDevController;
}

namespace liftgauge {

class CQWControl {
public:
    static constexpr const wchar_t* kRequester = L"电梯能效视图";
    static constexpr int kViewMode = 6;

    virtual ~CQWControl() = default;

    void Attach(IDevice* device, int elementCount);
    IDevice* Device() const { return m_device; }

    // Connects, starts the view in mode 6 and sends the set-up. False without a device, when the
    // connection or the view is refused, or when a setting is refused (the view is then withdrawn and
    // RefusedSetting() names it).
    bool Start(const LIFT_TEST_SETTINGS& settings);
    // Stops a running integration and resets it (a stopped one is only reset), switches the external
    // sensor off on every element and stops the view. False without a device.
    bool Stop();

    // The set-up in its fixed order; false without a controller or at the first refused command, whose
    // setting goes to `refused` (our text, e.g. "单元2 电流频率过滤器").
    bool ApplySettings(device::IDevController* controller, const LIFT_TEST_SETTINGS& settings,
                       std::wstring* refused = nullptr) const;

    // The setting the last Start found refused; empty when none was.
    const std::wstring& RefusedSetting() const { return m_refused; }

private:
    device::IDevController* Controller() const;

    IDevice* m_device = nullptr;
    int m_count = 0;
    std::wstring m_refused;
};

} // namespace liftgauge
