/*
 * Supplies one creation function per device family, in the order analyser, power meter, recorder,
 * QW750; that order decides which family gets which function.
 */
#include "app/shell/ProgramDevices.h"

#include "app/device/MXRDevice.h"
#include "app/device/PMDevice.h"
#include "app/device/Qw750Device.h"
#include "app/device/QwDevice.h"

namespace shell {

namespace {

IDevice* MakeQwDevice()
{
    return new device::QwDevice();
}

IDevice* MakeQw750Device()
{
    return new device::Qw750Device();
}

} // namespace

FamilyFactories ProgramFamilyFactories()
{
    return {MakeQwDevice, MakePMDevice, MakeMXRDevice, MakeQw750Device};
}

} // namespace shell
