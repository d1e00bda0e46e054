/*
 * Checks resource lookup by module handle against shared libraries loaded from fixtures/ and
 * against the test program itself. Loaded keeps a library open until its test ends, and found
 * bytes are compared before that, since they live in the module. The fixture path is relative, so
 * the working directory matters.
 */
#include "compat/resource/Resource.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

struct Loaded {
    explicit Loaded(const char* name)
        : handle(::dlopen((std::string("fixtures/") + name).c_str(), RTLD_NOW | RTLD_LOCAL))
    {
    }
    ~Loaded()
    {
        if (handle)
            ::dlclose(handle);
    }
    void* handle;
};

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string bytesOf(const compat::ResourceData& res)
{
    return std::string(reinterpret_cast<const char*>(res.data), res.size);
}

TEST(Resource, ModuleTableGivesTheFileBytes)
{
    Loaded lib("ResourceFixture.so");
    ASSERT_NE(lib.handle, nullptr) << ::dlerror();
    compat::ResourceData res;
    ASSERT_TRUE(compat::FindModuleResource(lib.handle, compat::kResourceRcData, 1, res));
    // The sampled bytes equal their index modulo 256: for the last one, 769 - 3 * 256 = 1.
    EXPECT_EQ(res.size, 770u);
    EXPECT_EQ(res.data[255], 255);
    EXPECT_EQ(res.data[769], 1);
    // An empty resource still counts as found, with size 0, unlike a missing one.
    ASSERT_TRUE(compat::FindModuleResource(lib.handle, compat::kResourceHtml, 7, res));
    EXPECT_EQ(res.size, 0u);
    ASSERT_TRUE(compat::FindModuleResource(lib.handle, 99999, 4000000000u, res));
    EXPECT_EQ(bytesOf(res), "other module");
    // Wrong type or id.
    EXPECT_FALSE(compat::FindModuleResource(lib.handle, compat::kResourceHtml, 1, res));
    EXPECT_FALSE(compat::FindModuleResource(lib.handle, compat::kResourceRcData, 2, res));
    EXPECT_FALSE(compat::FindModuleResource(nullptr, compat::kResourceRcData, 1, res));
}

TEST(Resource, TableOfADependencyIsNotTheModulesOwn)
{
    Loaded user("ResourceUserFixture.so");
    ASSERT_NE(user.handle, nullptr) << ::dlerror();
    compat::ResourceData res;
    // The dependency does hold (10, 1), so dlsym returns its table function and only the link map
    // comparison rejects it.
    EXPECT_FALSE(compat::FindModuleResource(user.handle, compat::kResourceRcData, 1, res));
}

TEST(Resource, ProgramFindsItsOwnTable)
{
    compat::ModuleHandle self = compat::CurrentModule();
    ASSERT_NE(self, nullptr);
    compat::ResourceData res;
    // The program's (10, 1) differs from the fixture's 770 bytes under the same key.
    ASSERT_TRUE(compat::FindModuleResource(self, compat::kResourceRcData, 1, res));
    EXPECT_EQ(bytesOf(res), "other module");
    EXPECT_EQ(self, compat::ModuleOfAddress(reinterpret_cast<const void*>(&fileBytes)));

    // The module of an address inside a loaded library is that library.
    Loaded lib("ResourceFixture.so");
    void* marker = ::dlsym(lib.handle, "resource_fixture_marker");
    ASSERT_NE(marker, nullptr);
    // RTLD_NOLOAD gives back the handle that lib already holds.
    EXPECT_EQ(compat::ModuleOfAddress(marker), lib.handle);
    EXPECT_EQ(compat::ModuleOfAddress(nullptr), nullptr);
}

} // namespace
