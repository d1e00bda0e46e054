#pragma once

// Reading an analyser's whole configuration into the record and sending a record back, each in seven
// steps (wiring, sensor scaling, synchronisation, update rate, ranges, filters, harmonics) over the
// device's controller. The first failing operation ends the run with the step's message; nothing sent
// before is undone. Only the elements the instrument reports installed are addressed; the others keep
// what the record holds for them.

#include "tools/Settlekeeper/core/OneKeyCfgRecord.h"

#include "compat/winmsg/WinMsg.h"

#include <string>
#include <vector>

class IDevice;
namespace device {
class IDevController;
}

namespace settlekeeper {

struct StepContext {
    IDevice* device = nullptr;
    device::IDevController* controller = nullptr;
    OneKeyCfgRecord* record = nullptr;
    IProgress* progress = nullptr;        // may be null
    compat::winmsg::HWND owner = nullptr; // owner of the read's message boxes
    // Filled by the apply: each scaling switch the record's common switch changed on the instrument, one
    // text a switch ("单元2 PT缩放开关:原为开,现为关"). The record holds one switch for all elements, so
    // what each element had in the set-up saved is not known; what the instrument had before is.
    std::vector<std::wstring> scalingChanged = {};
    // What the failed step adds to its message, naming what the instrument did not take; empty if nothing.
    std::wstring failureDetail = {};
};

// 1 when the whole configuration was read into the record, else 0 after a message.
int ReadConfigFromDevice(StepContext& context);
// 1 when all seven steps went through, else 0 after a message.
int ApplyConfigToDevice(StepContext& context);
// What the import tells the user after an apply that went through: done, and, unless every switch was on
// in the file and none changed, the common scaling switch it set and the switches it changed.
std::wstring AppliedText(const StepContext& context);

// The step that failed last in this thread (1 to 7, 0 none), for tests.
int LastFailedStep();

} // namespace settlekeeper
