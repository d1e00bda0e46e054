#pragma once

// What the standby-power test sends to the instrument, written against the controller interfaces so that it
// runs the same headless as in the view: the configuration's application (input, integration mode and
// timer), the update rate of a test and its restoring, and the integration of the energy method.

#include "compat/winmsg/WinMsg.h"
#include "views/gaugepane/core/MeasureSettings.h"

#include <string>

class IDevice;
class IPMDevController;
namespace device {
class IDevController;
}

namespace gaugepane {

// The controllers of the device the test runs on; the one of the other family stays null.
struct TestDevice {
    IDevice* device = nullptr;
    device::IDevController* analyser = nullptr;
    IPMDevController* meter = nullptr;
};

// The instrument choices of the configuration pane's lists: the channel number shown (1-based; 0 or less
// when none is chosen), the transformer switch (-1 none), the current range's position in its list (-1
// none) and, on an analyser, the range table the element's lowest range chose (-1 none).
struct InputChoice {
    int channel = 0;
    int transformerSwitch = -1;
    int rangeIndex = -1;
    int elementRangeTable = -1;
};

// The requester and view name given to the device, and the test name of the captions, by view mode (0 and
// -1 standby power, 1 and -2 appliance efficiency).
std::wstring ViewName(int mode);
std::wstring TestName(int mode);

enum ApplyResult : int {
    kApplyStopped = 0,
    kApplyConnectFailed = 1,
    kApplyInstrumentFailed = 2,
    kApplyDone = 3
};
struct ApplyOutcome {
    int result = kApplyStopped;
    int focus = 0; // the edit to take the focus when a check stopped it (5135 or 5139), else 0
};

// Stores the appliance data in the default file, checks the durations (asking through owner's message
// boxes), connects the device when needed and sends the input and integration settings of the settings'
// family. Stops at the first refused command.
ApplyOutcome ApplySettings(MeasureSettings& settings, const InputChoice& choice, const TestDevice& target,
                           compat::winmsg::HWND owner);

// The integration timer of a power test: one second longer than the test, as hours, minutes and seconds.
void IntegrationTimer(const MeasureSettings& settings, int& hours, int& minutes, int& seconds);

// The test's update rate (1 s), the previous one read into savedMilliseconds first; results not looked at.
void SetTestRate(int family, const TestDevice& target, int& savedMilliseconds);
// Writes the saved rate back; a meter's rate without a text of the rate table is left as it is.
void RestoreRate(int family, const TestDevice& target, int savedMilliseconds);
// Starts (from reset, for twelve hours) or stops and resets the instrument's integration.
void ControlIntegration(int family, const TestDevice& target, bool start);
// Resets an integration a test left behind when the device closes the view's display.
void ResetIntegrationOnHide(int family, const TestDevice& target);

} // namespace gaugepane
