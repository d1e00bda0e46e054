// The ribbon as a person sees it: under an X server of the test's own, a window with the ribbon of the
// program's "Begin" and "QW" tabs and the tools of the program's tools folder (the SCPI console), for a
// QW760 as the property device. The test checks what shows and writes a screenshot, ribbon.png, into its
// build folder.
//
// The window runs in a child process of the test program: the X keyboard library reads its keymap names
// with strndup over buffers that are not terminated, which the strict string checks of the sanitizer
// report although strndup stops at its length, so the child runs without them.
#include "app/shell/toolbar/ProgramToolbars.h"
#include "app/shell/toolbar/ToolHost.h"
#include "app/shell/toolbar/ToolbarManager.h"
#include "compat/ui/Ribbon.h"
#include "compat/ui/WindowHelpers.h"
#include "tests/support/ScreenshotApp.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QWidgetAction>
#include <QMainWindow>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr const char* kChildVariable = "ORVIX_RIBBON_SCREENSHOT_CHILD";

// The main frame's part of the "Begin" tab: its property device is a QW760.
class FrameToolbar final : public IToolbar {
public:
    bool QueryInterface(int id, void** out) override
    {
        if (out)
            *out = nullptr;
        return id == IID_SELF;
    }
    void OnCommand(int, void*, IToolbarCallback*) override {}
    void OnUpdate(shell::CommandUpdate*, IToolbarCallback* bars) override
    {
        shell::ShowToolGroupsForModel(L"QW760", bars);
    }
    void OnShow(IToolbarCallback*) override {}
};

// The child: the window, the checks of what it shows, and the screenshot.
void ShowRibbon()
{
    support::ScreenshotApp app("RibbonScreenshotTests");

    QMainWindow window;
    auto* ribbon = new compat::ui::RibbonBar;
    window.setMenuWidget(ribbon);
    auto* centre = new QLabel(QStringLiteral("MDI"));
    centre->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(centre);
    window.setWindowTitle(QStringLiteral("Orvix"));
    window.resize(900, 320);

    shell::ToolbarManager manager;
    manager.RegisterProvider(L"Begin", shell::BeginToolbarInfo);
    manager.RegisterProvider(L"QW", shell::QwToolbarInfo);
    ASSERT_TRUE(manager.BuildRibbon(ribbon));
    FrameToolbar frame;
    manager.SetToolbarHandler(L"Begin", &frame);
    ASSERT_TRUE(manager.SelectToolbar(L"Begin"));
    std::vector<std::wstring> problems;
    shell::ToolHostServices services;
    services.toolbar = &manager;
    services.status = [&](const std::wstring& text) { problems.push_back(text); };
    shell::ToolHost host(services); // the program's own tools folder
    host.LoadTools();
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(host.ToolCount(), 2u); // the SCPI console and the one-key configuration tool
    ribbon->RunUpdatePass();

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(200); // let the tab bar and the icons settle in their first paint

    compat::ui::RibbonTab* begin = manager.TabOf(L"Begin");
    ASSERT_EQ(ribbon->SelectedTab(), begin);
    EXPECT_TRUE(begin->IsVisible());
    EXPECT_FALSE(manager.TabOf(L"QW")->IsVisible());
    ASSERT_NE(begin->FindGroup(1), nullptr);
    EXPECT_TRUE(begin->FindGroup(1)->isVisible());
    ASSERT_NE(begin->FindGroup(4), nullptr);
    EXPECT_TRUE(begin->FindGroup(4)->isVisible());  // the analysers' tools
    EXPECT_FALSE(begin->FindGroup(7)->isVisible()); // the QW750 series' tools
    EXPECT_FALSE(begin->FindGroup(5)->isVisible());
    std::vector<QString> captions;
    for (const auto& control : begin->FindGroup(1)->Controls()) {
        captions.push_back(control->Caption());
        EXPECT_FALSE(control->Icon().isNull());
        EXPECT_TRUE(control->Widget()->isVisible());
    }
    EXPECT_EQ(captions,
              (std::vector<QString>{QStringLiteral("新建"), QStringLiteral("删除"), QStringLiteral("搜索")}));
    ASSERT_EQ(begin->FindGroup(4)->Controls().size(), 1u);
    compat::ui::RibbonControl* console = begin->FindGroup(4)->Controls()[0].get();
    EXPECT_EQ(console->Caption(), QStringLiteral("实用工具"));
    EXPECT_EQ(console->Action()->toolTip(), QStringLiteral("命令控制仪器"));
    EXPECT_FALSE(console->Icon().isNull());
    EXPECT_TRUE(console->Action()->isEnabled());

    // The window helper sees this program's window through the X server, and none of a process without.
    EXPECT_EQ(GetProcessWinHanle(static_cast<std::uint32_t>(::getpid())), window.winId());
    EXPECT_EQ(GetProcessWinHanle(static_cast<std::uint32_t>(::getppid())), 0u);

    QPixmap shot = window.screen()->grabWindow(window.winId());
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(QStringLiteral(RIBBON_SCREENSHOT)));
    host.UnloadTools();
    manager.Destroy();
}

// The waveform view's display and trigger controls with a colour gallery beside them: the radio pair, the
// edit with its spin buttons and the gallery open over the window.
const char* const kGalleryLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<Settings><CommandBars><CommandBars>
 <CommandBar Class="CXTPRibbonBar"><Tabs><Tab Id="4" Caption="波形视图"><Groups>
  <Group Id="10501" Caption="显示设置"><Controls>
   <Control Class="CXTPControlCheckBox" Id="201" Caption="显示标签"/>
   <Control Class="CXTPControlLabel" Id="210" Caption="填充:"/>
   <Control Class="CXTPControlRadioButton" Id="203" Caption="线"/>
   <Control Class="CXTPControlRadioButton" Id="204" Caption="点"/>
   <Control Class="CXTPControlGallery" Id="106" Caption="颜色"/>
  </Controls></Group>
  <Group Id="10503" Caption="触发设置"><Controls>
   <Control Class="CXTPControlEdit" Id="303" Caption="触发电平(%):" ShowSpinButtons="1" Width="90"/>
  </Controls></Group>
 </Groups></Tab></Tabs></CommandBar>
</CommandBars></CommandBars></Settings>)";

void CheckOpenGallery(compat::ui::RibbonControl* gallery, QMainWindow& window)
{
    QMenu* menu = gallery->PopupBar()->Menu();
    ASSERT_TRUE(menu->isVisible());
    std::vector<QToolButton*> cells;
    for (QAction* action : menu->actions())
        if (auto* widgetAction = qobject_cast<QWidgetAction*>(action))
            for (QToolButton* cell : widgetAction->defaultWidget()->findChildren<QToolButton*>())
                cells.push_back(cell);
    ASSERT_EQ(cells.size(), 20u);
    const QImage screen = window.screen()->grabWindow(0).toImage();
    // The standard colours' red cell and the theme's dark blue one, at their centres on the screen.
    const QPoint red = cells[11]->mapToGlobal(cells[11]->rect().center());
    const QPoint blue = cells[3]->mapToGlobal(cells[3]->rect().center());
    EXPECT_EQ(screen.pixelColor(red), QColor(255, 0, 0));
    EXPECT_EQ(screen.pixelColor(blue), QColor(0x1F, 0x49, 0x7D));
    ASSERT_TRUE(screen.save(QStringLiteral(GALLERY_SCREENSHOT)));
}

void ShowGallery()
{
    support::ScreenshotApp app("RibbonScreenshotTests");
    QMainWindow window;
    auto* ribbon = new compat::ui::RibbonBar;
    window.setMenuWidget(ribbon);
    window.setCentralWidget(new QLabel(QStringLiteral("MDI")));
    window.setWindowTitle(QStringLiteral("Orvix"));
    window.resize(700, 420);
    ASSERT_TRUE(ribbon->LoadLayout(kGalleryLayout));
    compat::ui::RibbonTab* tab = ribbon->Tab(0);
    compat::ui::RibbonControl* gallery = tab->FindGroup(10501)->Controls()[4].get();
    gallery->FillColorGallery();
    int level = 50;
    ribbon->SetUpdateSink([&](compat::ui::ControlState& state) {
        if (state.id == 204)
            state.checked = 1;
        if (state.id == 303) {
            state.textSet = true;
            state.text = std::to_wstring(level);
        }
    });
    ribbon->RunUpdatePass();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(200);
    // The spin buttons step the level as its owner would.
    ribbon->SetCommandSink([&](int id, compat::ui::RibbonControl* control) {
        if (id == 303 && control->LastCode() == compat::ui::kCodeSpinUp)
            level = std::min(level + 1, 100);
    });
    QTest::mouseClick(tab->FindGroup(10503)->Controls()[0]->Widget()->findChild<QToolButton*>("spinUp"),
                      Qt::LeftButton);
    EXPECT_EQ(level, 51);
    auto* button = static_cast<QToolButton*>(gallery->Widget());
    QMenu* menu = gallery->PopupBar()->Menu();
    menu->popup(button->mapToGlobal(button->rect().bottomLeft()));
    QTest::qWait(300);
    CheckOpenGallery(gallery, window);
    menu->hide();
}

} // namespace

TEST(RibbonScreenshot, BeginTabShowsItsButtonsAndTheToolGroupOfTheModel)
{
    if (std::getenv(kChildVariable)) {
        ShowRibbon();
        return;
    }
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    std::filesystem::remove(RIBBON_SCREENSHOT);
    EXPECT_EQ(support::RunSelfOnDisplay(x.display(), "RibbonScreenshot.BeginTab*", kChildVariable, 50s), 0);
    EXPECT_TRUE(std::filesystem::exists(RIBBON_SCREENSHOT));
    EXPECT_GT(std::filesystem::file_size(RIBBON_SCREENSHOT), 1000u);
}

TEST(RibbonScreenshot, AColourGalleryOpensWithItsCellsBesideARadioPairAndASpinEdit)
{
    if (std::getenv(kChildVariable)) {
        ShowGallery();
        return;
    }
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    std::filesystem::create_directories(std::filesystem::path(GALLERY_SCREENSHOT).parent_path());
    std::filesystem::remove(GALLERY_SCREENSHOT);
    EXPECT_EQ(support::RunSelfOnDisplay(x.display(), "RibbonScreenshot.AColourGallery*", kChildVariable, 50s),
              0);
    EXPECT_TRUE(std::filesystem::exists(GALLERY_SCREENSHOT));
}
