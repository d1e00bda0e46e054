#include "math/tests/NumbraLoader.h"

#include "compat/module/Module.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>

namespace math::test {

namespace {

struct Loaded {
    bool ok = false;
    std::string error;
    MathFunctionTable table{};
};

const Loaded& load()
{
    static Loaded loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        // Loaded as its callers load it: by name, which resolves to Numbra.so in the program folder. Never
        // freed: the table's pointers must stay valid for the whole test program.
        std::string error;
        compat::ModuleHandle module = compat::LoadModule("Numbra.dll", {}, &error);
        if (!module) {
            loaded.error = "cannot load Numbra.dll: " + error;
            return;
        }
        auto getInterface =
            compat::GetModuleFunction<MathGetInterfaceFunction>(module, "GetInterface", &error);
        if (!getInterface) {
            loaded.error = "Numbra.so has no export GetInterface: " + error;
            return;
        }
        loaded.ok = getInterface(&loaded.table) == 1;
        if (!loaded.ok)
            loaded.error = "GetInterface did not return 1";
    });
    return loaded;
}

} // namespace

bool TableLoaded()
{
    return load().ok;
}

const MathFunctionTable& Table()
{
    const Loaded& l = load();
    EXPECT_TRUE(l.ok) << l.error;
    return l.table;
}

} // namespace math::test
