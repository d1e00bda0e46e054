#include "math/tests/NumbraLoader.h"

#include "base/ProgramFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace NumbraTest {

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
        const std::string path = Utility::JoinPath(Utility::GetProgramFolder(), "Numbra.so");
        // Never closed: the table's pointers must stay valid, and under the sanitizers an unloaded
        // library loses the stacks of its reports.
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            loaded.error = std::string("cannot load ") + path + ": " + ::dlerror();
            return;
        }
        auto getInterface = reinterpret_cast<MathGetInterfaceFunction>(::dlsym(module, "GetInterface"));
        if (!getInterface) {
            loaded.error = path + " has no export GetInterface";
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

} // namespace NumbraTest
