/*
 * Reads the device's information block once and then sends the controller one or two mode changes,
 * the requested mode last.
 */
#include "views/host/DisplayMode.h"

#include "app/device/IDevController.h"
#include "app/sdk/IDevice.h"
#include "base/MemBuffer.h"
#include "base/SmartPtr.h"

namespace views {

void EnterDisplayMode(IDevice* device, device::IDevController* controller, std::size_t detourByte, int mode)
{
    if (!device)
        return;
    Utility::SmartPtr<Utility::MemBuffer> info(new Utility::MemBuffer);
    Utility::MemBuffer* buffer = info.get();
    if (device->GetInfoData(2, &buffer, 0) != 0 || !controller)
        return;
    const auto* bytes = static_cast<const std::uint8_t*>(buffer->GetBuffer());
    // The size must exceed the offset: for detourByte 10 the block needs at least 11 bytes,
    // otherwise the detour is skipped.
    if (bytes && buffer->GetSize() > detourByte && bytes[detourByte] != 0)
        controller->SetDisplayMode(0);
    controller->SetDisplayMode(mode);
}

} // namespace views
