#pragma once

// The settings interface of one analyser device (IID_DEV_CONTROLLER): one operation per instrument
// setting or query, each wrapping one command method of the device's connection object. The operations
// are generated in slot order from controller/ControllerSlots.tsv.
//
// Result of every operation: 0 done; 15 the model has no such setting (nothing sent); 17 the link dropped
// during the exchange and was opened again (nothing changed, the device stays connected); 1 the
// controller's own refusal (a null buffer or a short capacity before any traffic, or a cache that could
// not follow a setting the instrument took); any other code is the command layer's failure, after which
// the device has been disconnected.
//
// The shell's view of the controller (app/sdk/IDevice.h) is the base: its two operations come first in
// the table of virtual functions, then the operations in slot order.

#include "app/sdk/IDevice.h"

#include <cstdint>
#include <string>
#include <vector>

namespace SCPI_COMM {
struct QwDateTime;
}

namespace device {

using SCPI_COMM::QwDateTime;

class IDevController : public ::IDevController {
public:
    virtual ~IDevController() = default;

#include "app/device/controller/ControllerSlots.decl.inc"
};

} // namespace device
