#pragma once

// The instrument side of the lift tests: CQWControl connects to the analyser, claims it for the lift view
// and sends the wizard's set-up (wiring, integration, rate and every installed element's inputs) before a
// test, and stops the integration and releases the instrument after it. Written against the device and
// controller interfaces, so it runs the same headless as in the view.
//
// A setting is sent without an answer, and an analyser that rejects one keeps its old value and closes
// its link: the sending side learns nothing, and the device's acquisition loop may open the link again
// before the next command, which then goes through. So every setting of the set-up is read back at once
// and compared with what was sent; the set-up stops at the first step that did not reach the instrument,
// got no answer or reads back otherwise: a test on an instrument that did not take its set-up would
// measure something else. Start then withdraws the view from the device and says which step stopped it
// and what the instrument answered.

#include "views/liftgauge/core/LiftSettings.h"

#include <string>

class IDevice;
namespace device {
class IDevController;
}

namespace liftgauge {

// The step of the set-up that stopped it: our name of the setting (e.g. "单元2 电流频率过滤器") and what
// the instrument answered (e.g. "仪器回读 0，应为 2" for a filter code it kept, "仪器无应答").
struct SetUpRefusal {
    std::wstring setting;
    std::wstring answer;
};

class CQWControl {
public:
    static constexpr const wchar_t* kRequester = L"电梯能效视图";
    static constexpr int kViewMode = 6;

    virtual ~CQWControl() = default;

    void Attach(IDevice* device, int elementCount);
    IDevice* Device() const { return m_device; }

    // Connects, starts the view in mode 6 and sends the set-up. False without a device, when the
    // connection or the view is refused, or when a step of the set-up is (the view is then withdrawn and
    // Refusal() names the step and the answer).
    bool Start(const LIFT_TEST_SETTINGS& settings);
    // On a device whose view runs (a test run's session opened it): sends the set-up; false when a step
    // is refused (Refusal() names it). True without a controller: there is nothing to set up.
    bool Apply(const LIFT_TEST_SETTINGS& settings);
    // Stops a running integration and resets it (a stopped one is only reset), switches the external
    // sensor off on every element and stops the view. False without a device.
    bool Stop();
    // Stop without stopping the view: for a test run whose session stops it.
    bool EndIntegration();

    // The set-up in its fixed order, each setting read back; false without a controller or at the first
    // step the instrument did not take, which goes to `refused`.
    bool ApplySettings(device::IDevController* controller, const LIFT_TEST_SETTINGS& settings,
                       SetUpRefusal* refused = nullptr) const;

    // The step the last Start found refused; an empty setting when none was.
    const SetUpRefusal& Refusal() const { return m_refused; }

private:
    device::IDevController* Controller() const;

    IDevice* m_device = nullptr;
    int m_count = 0;
    SetUpRefusal m_refused;
};

} // namespace liftgauge
