// Two plug-ins that both link Recordschema load into one process beside the program's own use of it.
#include "app/schema/tests/Fixtures.h"

#include "app/schema/qwd_file.pb.h"
#include "base/ProgramFolder.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using TypeFn = const void* (*)();
using ChannelsFn = int (*)(const void*, std::size_t);

TEST(SchemaLoad, TwoModulesLinkingTheSchemaShareOneRegistration)
{
    const void* ownType = QwdFile::FileHeader::descriptor();
    std::vector<std::uint8_t> info = ReadFixture("miniinfo_full.bin");
    for (const char* name : {"SchemaProbeA.so", "SchemaProbeB.so"}) {
        SCOPED_TRACE(name);
        std::string path = Utility::JoinPath(Utility::GetProgramFolder(), name);
        // Kept loaded: unloading is left to process exit, as for every plug-in.
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << ::dlerror();
        auto type = reinterpret_cast<TypeFn>(::dlsym(module, "SchemaProbeFileHeaderType"));
        auto channels = reinterpret_cast<ChannelsFn>(::dlsym(module, "SchemaProbeChannels"));
        ASSERT_NE(type, nullptr);
        ASSERT_NE(channels, nullptr);
        EXPECT_EQ(type(), ownType);
        EXPECT_EQ(channels(info.data(), info.size()), 4);
    }
}

} // namespace
