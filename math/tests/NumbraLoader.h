#pragma once

#include "math/MathFunctionTable.h"

namespace math::test {

// The table filled by Numbra.so, loaded once by name from the program folder the way its callers load it.
// The library stays loaded for the rest of the process. A load failure fails the calling test.
const MathFunctionTable& Table();

// True when the library and its export were found (Table() is then usable).
bool TableLoaded();

} // namespace math::test
