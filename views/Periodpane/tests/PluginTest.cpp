// The exports of the views that host a terminal display module, loaded from the program folder as the
// shell loads them: each fills the descriptor with its display name, its kind and its two callbacks, for
// any view name, and refuses a missing descriptor.
#include "app/shell/sdk/IView.h"
#include "base/ProgramFolder.h"
#include "compat/module/Module.h"
#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("PeriodpaneTests"));

TEST(HostedModuleViews, TheExportFillsEachViewsNameAndKind)
{
    struct Case {
        const char* file;
        const wchar_t* name;
        int kind;
    };
    for (const Case& c : {Case{"Periodpane.dll", L"周期波动视图", 1}, Case{"Phasorpane.dll", L"向量视图", 1},
                          Case{"Binpane.dll", L"柱状视图", 1}}) {
        SCOPED_TRACE(c.file);
        std::string error;
        compat::ModuleHandle library = compat::LoadModule(c.file, Utility::GetProgramFolder(), &error);
        ASSERT_TRUE(library) << error;
        const auto getInterface =
            compat::GetModuleFunction<GetViewInterfaceFunction>(library, kViewPluginExport, &error);
        ASSERT_TRUE(getInterface) << error;
        EXPECT_EQ(getInterface(L"周期", nullptr), 0);
        for (const wchar_t* view : {L"周期", L""}) {
            ViewPluginDesc desc{};
            ASSERT_EQ(getInterface(view, &desc), 1);
            ASSERT_NE(desc.name, nullptr);
            EXPECT_EQ(std::wstring(desc.name), c.name);
            EXPECT_EQ(desc.kind, c.kind);
            EXPECT_NE(desc.create, nullptr);
            EXPECT_NE(desc.toolbar, nullptr);
            EXPECT_EQ(desc.hook, nullptr) << "the tool entry stays as the host zeroed it";
        }
    }
}

} // namespace
