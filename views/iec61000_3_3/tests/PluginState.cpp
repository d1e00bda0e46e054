// What the plug-in keeps once per process, for the test programs that hold the view without the plug-in:
// the test program is that process here.
#include "app/sdk/IDevice.h"

#include <cstdint>
#include <map>

namespace glimmer33 {

std::map<IDevice*, int64_t>& FlickerDeviceOwners()
{
    static std::map<IDevice*, int64_t> owners;
    return owners;
}

int64_t NextCreationKey()
{
    static int64_t next = 1;
    return next++;
}

} // namespace glimmer33
