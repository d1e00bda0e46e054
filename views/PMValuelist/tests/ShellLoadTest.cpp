// The main program's plug-in loading with the shipped power-meter device tree: the tree's leaf names this
// library, the program loads it, registers the view and its ribbon, and a view made from the registration
// answers as a power-meter view. The tree's leaves of views not staged yet only report their load failure.
#include "app/shell/App.h"
#include "app/shell/MessageHookList.h"
#include "app/shell/TreeImageList.h"
#include "app/shell/ViewRegistry.h"
#include "app/shell/toolbar/ToolbarManager.h"
#include "compat/ui/Ribbon.h"
#include "app/shell/sdk/IView.h"
#include "base/ProgramFolder.h"
#include "base/ReleasePtr.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
const auto* const kQt = testing::AddGlobalTestEnvironment(
    new support::OffscreenQt<compat::winmsg::QtMessageLayer>("PMValuelistShell"));
}

TEST(ShellLoad, ThePowerMeterTreeLoadsTheListView)
{
    const fs::path root = Utility::GetDataRoot();
    fs::create_directories(root / "Config/dev");
    fs::copy_file(fs::path(Utility::GetProgramFolder()) / "Config/dev/pm_dev_tree.xml",
                  root / "Config/dev/pm_dev_tree.xml", fs::copy_options::overwrite_existing);
    compat::winmsg::QtWindow window([](compat::winmsg::UINT, compat::winmsg::WPARAM,
                                       compat::winmsg::LPARAM) -> compat::winmsg::LRESULT { return 0; });
    compat::winmsg::SetMainWindow(window.hwnd());
    shell::ViewRegistry views;
    shell::TreeImageList images;
    shell::MessageHookList hooks;
    {
        shell::App app({Utility::GetProgramFolder(), root.string()}, {&views, &images, &hooks});
        ASSERT_EQ(app.Init(), 1);
        // The tree's other leaves name views whose libraries may not be staged yet: each of those gives
        // the load failure naming its library, and nothing else goes wrong.
        std::vector<std::wstring> expected;
        std::size_t staged = 1;
        for (const char* other : {"Tracepane", "Columnpane", "PMTabulon", "Gaugepane"}) {
            if (fs::exists(fs::path(Utility::GetProgramFolder()) / (std::string(other) + ".so")))
                ++staged;
            else
                expected.push_back(L"View library " + QString::fromLatin1(other).toStdWString() +
                                   L".dll could not be loaded");
        }
        const auto loadProblems = app.LoadProblems();
        ASSERT_EQ(loadProblems.size(), expected.size());
        for (std::size_t i = 0; i < loadProblems.size(); ++i)
            EXPECT_EQ(loadProblems[i].rfind(expected[i], 0), 0u)
                << QString::fromStdWString(loadProblems[i]).toStdString();
        const auto libraries = app.LoadedLibraries();
        ASSERT_EQ(libraries.size(), staged);
        // Loaded in the tree's order, which puts the list view among the other staged views.
        EXPECT_EQ(std::count_if(libraries.begin(), libraries.end(),
                                [](const auto& l) { return fs::path(l).filename() == "PMValuelist.so"; }),
                  1);
        const std::wstring key = L"PM实时测量-数值列表";
        ASSERT_TRUE(views.IsRegistered(key));
        Utility::ReleasePtr<IView> view(views.CreateView(key));
        ASSERT_TRUE(view);
        EXPECT_TRUE(view->QueryInterface(IID_PM_VIEW, nullptr));
        EXPECT_TRUE(view->QueryInterface(IID_TOOLBAR, nullptr));
        ToolbarInfo ribbon{};
        ASSERT_TRUE(app.RibbonProvider(key));
        EXPECT_EQ(app.RibbonProvider(key)(&ribbon), 1);
        EXPECT_NE(std::wstring(ribbon.ribbon).find(L"Caption=\"数值列表视图\""), std::wstring::npos);

        // The host's ribbon takes the layout: the view's tab with its two groups and three buttons.
        shell::ToolbarManager manager;
        std::vector<std::wstring> problems;
        manager.SetProblemSinks({[&](const std::wstring& text) { problems.push_back(text); }, nullptr});
        manager.RegisterProvider(key, app.RibbonProvider(key));
        compat::ui::RibbonBar bar;
        ASSERT_TRUE(manager.BuildRibbon(&bar));
        EXPECT_TRUE(problems.empty())
            << QString::fromStdWString(problems.empty() ? L"" : problems[0]).toStdString();
        compat::ui::RibbonTab* tab = manager.TabOf(key);
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->Caption(), QStringLiteral("数值列表视图"));
        ASSERT_EQ(tab->Groups().size(), 2u);
        EXPECT_EQ(tab->Groups()[0]->Controls().size(), 1u);
        EXPECT_EQ(tab->Groups()[1]->Controls().size(), 2u);
        EXPECT_EQ(tab->Groups()[1]->Controls()[0]->Caption(), QStringLiteral("开始"));
        // Every button shows its picture of the staged strip.
        for (const auto* group : tab->Groups())
            for (const auto& control : group->Controls())
                EXPECT_FALSE(control->Icon().isNull()) << control->Caption().toStdString();

        // The device tree's pictures of the group and of the view leaf.
        for (const std::wstring& name : {std::wstring(L"实时测量"), key}) {
            const int index = images.GetImageIndex(name);
            EXPECT_GE(index, 0) << QString::fromStdWString(name).toStdString();
            EXPECT_FALSE(images.Image(index).pixmap(16, 16).isNull());
        }
        EXPECT_NE(images.GetImageIndex(L"实时测量"), images.GetImageIndex(key));
        app.Exit();
    }
    compat::winmsg::SetMainWindow(nullptr);
}
