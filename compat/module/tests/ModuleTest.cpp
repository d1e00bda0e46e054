/*
 * Checks library loading at three levels: turning names into paths, loading and looking up
 * symbols, and holding a load through dll_loader. The path cases only compare strings, so the
 * libraries they name are not opened. The load cases need ModuleProbe.so to be present in the
 * testmodules folder below the program folder.
 */
#include "compat/module/DllLoader.h"
#include "compat/module/Module.h"

#include "base/ProgramFolder.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

const std::string kProbeFolder = "testmodules";

TEST(ModulePath, WindowsNamesResolveToAbsoluteSharedObjectPaths)
{
    const std::string prog = Utility::GetProgramFolder();
    // With no folder given, "Views\\qw\\Roundel.dll" splits into Views/qw/ and Roundel.dll, and
    // the file part becomes Roundel.so. The alias is matched on the file part alone, so
    // /abs/../abs/SCPI.dll keeps its directory, turns into Relaybridge.so and is then normalised
    // to /abs/Relaybridge.so.
    struct {
        const char* name;
        const char* folder;
        std::string path;
    } cases[] = {
        {"Linkway.dll", "", prog + "/Linkway.so"},
        {"Relaybridge.DLL", "", prog + "/Relaybridge.so"},
        {"SCPI.dll", "", prog + "/Relaybridge.so"},
        {"scpi.dll", "", prog + "/Relaybridge.so"},
        {"GPIB-32.DLL", "/opt/gpib", "/opt/gpib/GPIB-32.so"},
        {"Views\\qw\\Roundel.dll", "", prog + "/Views/qw/Roundel.so"},
        {"Specula.dll", "Views/qw", prog + "/Views/qw/Specula.so"},
        {"Specula.dll", "/elsewhere/", "/elsewhere/Specula.so"},
        {"/abs/tools/Orderkit.dll", "/ignored", "/abs/tools/Orderkit.so"},
        {"/abs/../abs/SCPI.dll", "", "/abs/Relaybridge.so"},
        {"Numbra", "", prog + "/Numbra.so"},
        {"Numbra.so", "", prog + "/Numbra.so"},
        {"", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compat::ResolveModulePath(c.name, c.folder), c.path) << c.name << " in " << c.folder;
}

TEST(ModuleLoad, LoadsFromTheNamedFolderKeepsSymbolsLocalAndFindsExports)
{
    // Starts non-empty, so the check below shows that a successful load clears old text.
    std::string error = "stale";
    compat::ModuleHandle module = compat::LoadModule("ModuleProbe.dll", kProbeFolder, &error);
    ASSERT_NE(module, nullptr) << error;
    EXPECT_TRUE(error.empty());

    auto answer = compat::GetModuleFunction<int (*)()>(module, "ModuleProbeAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    // Loaded locally: the export does not leak into the global symbol scope.
    EXPECT_EQ(::dlsym(RTLD_DEFAULT, "ModuleProbeAnswer"), nullptr);

    EXPECT_EQ(compat::GetModuleSymbol(module, "NoSuchExport", &error), nullptr);
    EXPECT_NE(error.find("NoSuchExport"), std::string::npos) << error;
    compat::FreeModule(module);
}

TEST(ModuleLoad, MissingLibraryAndNullHandlesFailQuietly)
{
    std::string error;
    EXPECT_EQ(compat::LoadModule("NoSuchLibrary.dll", {}, &error), nullptr);
    // The reason names the .so file because dlopen is given the mapped path, not the caller's
    // name.
    EXPECT_NE(error.find("NoSuchLibrary.so"), std::string::npos) << error;
    EXPECT_EQ(compat::LoadModule(""), nullptr);
    EXPECT_EQ(compat::GetModuleSymbol(nullptr, "x"), nullptr);
    compat::FreeModule(nullptr);
}

TEST(DllLoader, HolderSharesOneLoadAndToleratesFailedLoads)
{
    auto shared =
        std::make_shared<dll_loader>(Utility::GetProgramFolder() + "/" + kProbeFolder + "/ModuleProbe.dll");
    ASSERT_TRUE(*shared) << shared->error();
    auto copy = shared;
    // Leaves copy as the only owner; the lookup below needs the library reference to have outlived
    // the first pointer.
    shared.reset();
    auto answer = copy->function<int (*)()>("ModuleProbeAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);

    // The constructor tests the pointer before LoadModule takes it as a std::string, which cannot
    // be built from null.
    dll_loader none(static_cast<const char*>(nullptr));
    EXPECT_EQ(none.handle(), nullptr);
    EXPECT_EQ(none.function<int (*)()>("ModuleProbeAnswer"), nullptr);
    dll_loader missing("NoSuchLibrary.dll");
    EXPECT_FALSE(missing);
    EXPECT_FALSE(missing.error().empty());
}

} // namespace
