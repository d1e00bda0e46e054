#pragma once

#include "app/shell/App.h"

namespace shell {

// The device families the main program registers its models with: the analysers (QwDevice), the power
// meters (PMDevice), the data recorder (MXRDevice) and the QW750 series (Qw750Device). Each factory
// returns a new device that the caller owns.
FamilyFactories ProgramFamilyFactories();

} // namespace shell
