#pragma once

// Reading an analyser's whole configuration into the record and sending a record back, each in seven
// steps (wiring, sensor scaling, synchronisation, update rate, ranges, filters, harmonics) over the
// device's controller. The first failing operation ends the run with the step's message; nothing sent
// before is undone. Only the elements the instrument reports installed are addressed; the others keep
// what the record holds for them.

#include "tools/Settlekeeper/core/OneKeyCfgRecord.h"

#include "compat/winmsg/WinMsg.h"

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
};

// 1 when the whole configuration was read into the record, else 0 after a message.
int ReadConfigFromDevice(StepContext& context);
// 1 when all seven steps went through, else 0 after a message.
int ApplyConfigToDevice(StepContext& context);

// The step that failed last in this thread (1 to 7, 0 none), for tests.
int LastFailedStep();

} // namespace settlekeeper
