#pragma once

// The step every live view of an analyser takes once its view has started on the device: the instrument
// is put into the view's display mode, by way of mode 0 first when the device's type-2 information says
// the instrument needs that detour (the byte at detourByte is set; where it lies depends on the family).
// Nothing is sent when the information cannot be read or there is no controller.

#include <cstddef>
#include <cstdint>

class IDevice;
namespace device {
class IDevController;
}

namespace views {

void EnterDisplayMode(IDevice* device, device::IDevController* controller, std::size_t detourByte, int mode);

} // namespace views
