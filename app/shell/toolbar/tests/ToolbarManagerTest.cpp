// The toolbar manager with the program's own layouts and test layouts, headless: merge and renumbering,
// pop-up copies, picture strips, routing to the selected tab's owner, BindControl, MapId, tool buttons and
// the refusals of ids outside the routed ranges.
#include "app/shell/toolbar/ProgramToolbars.h"
#include "app/shell/toolbar/ToolbarManager.h"
#include "compat/ui/Ribbon.h"

#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

using namespace shell;
using compat::ui::RibbonControl;

namespace {

const auto* const kEnvironment =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("ToolbarTests"));

// A tab owner that records what reaches it.
class FakeToolbar final : public IToolbar {
public:
    bool QueryInterface(int id, void** out) override
    {
        bool ok = id == IID_SELF;
        if (out)
            *out = ok ? object : nullptr;
        return ok;
    }
    void OnCommand(int id, void* notification, IToolbarCallback* bars) override
    {
        commands.push_back(id);
        codes.push_back(notification ? static_cast<const Notification*>(notification)->code : 0);
        if (onCommand)
            onCommand(id, bars);
    }
    void OnUpdate(CommandUpdate* update, IToolbarCallback* bars) override
    {
        updates.push_back(update->id);
        if (onUpdate)
            onUpdate(update, bars);
    }
    void OnShow(IToolbarCallback*) override { ++shows; }

    void* object = nullptr;
    std::vector<int> commands;
    std::vector<int> codes; // the notification code of each command
    std::vector<int> updates;
    int shows = 0;
    std::function<void(int, IToolbarCallback*)> onCommand;
    std::function<void(CommandUpdate*, IToolbarCallback*)> onUpdate;
};

const wchar_t* const kViewA = LR"(<?xml version="1.0" encoding="UTF-16"?>
<Settings CompactMode="1"><CommandBars><CommandBars>
 <CommandBar Class="CXTPRibbonBar"><Tabs>
  <Tab Id="7" Caption="视图A"><Groups>
   <Group Id="1" Caption="一"><Controls>
    <Control Class="CXTPControlButton" Id="101" Icon="0" Caption="甲"/>
    <Control Class="CXTPControlPopup" Id="105" Icon="1" Caption="乙" CommandBarId="5"/>
    <Control Class="CXTPControlButton" Id="108" Icon="5" Caption="丁"/>
   </Controls></Group>
   <Group Id="3" Caption="三"/>
   <Group Id="30" Caption="三十"/>
  </Groups></Tab>
 </Tabs></CommandBar>
 <CommandBar Class="CXTPPopupBar" BarID="5"><Controls>
  <Control Class="CXTPControlButton" Id="101" Caption="甲again"/>
  <Control Class="CXTPControlButton" Id="107" Icon="2" Caption="丙"/>
 </Controls></CommandBar>
 <CommandBar Class="CXTPPopupBar" BarID="9"><Controls>
  <Control Class="CXTPControlButton" Id="109" Caption="unused bar"/>
 </Controls></CommandBar>
</CommandBars></CommandBars></Settings>)";

const wchar_t* const kViewB = LR"(<Settings><CommandBars><CommandBars>
 <CommandBar Class="CXTPRibbonBar"><Tabs>
  <Tab Caption="no id, passed over"/>
  <Tab Id="0" Caption="视图B"><Groups><Group Id="1" Caption="一"><Controls>
   <Control Class="CXTPControlPopup" Id="101" Caption="菜单" CommandBarId="5"/>
  </Controls></Group></Groups></Tab>
 </Tabs></CommandBar>
 <CommandBar Class="CXTPPopupBar" BarID="5"><Controls><Control Id="201" Caption="项"/></Controls></CommandBar>
</CommandBars></CommandBars></Settings>)";

QPixmap* StripA()
{
    static QPixmap* strip = nullptr; // made on first use: a QPixmap needs the application
    if (!strip) {
        strip = new QPixmap(48, 16);
        QPainter painter(strip);
        painter.fillRect(0, 0, 16, 16, Qt::red);
        painter.fillRect(16, 0, 16, 16, Qt::green);
        painter.fillRect(32, 0, 16, 16, Qt::blue);
    }
    return strip;
}

struct InitSeen {
    int tabId = -99;
    int map101 = 0;
    int map999 = 0;
    int runs = 0;
};
InitSeen g_initA;
InitSeen g_initBroken;

int ViewA(ToolbarInfo* info)
{
    info->image = StripA();
    info->ribbon = kViewA;
    info->init = [](IToolbarInitParam* param) {
        ++g_initA.runs;
        g_initA.tabId = param->GetTabId();
        g_initA.map101 = param->MapId(101);
        g_initA.map999 = param->MapId(999);
    };
    return 1;
}

int ViewB(ToolbarInfo* info)
{
    info->ribbon = kViewB;
    return 1;
}

int Broken(ToolbarInfo* info)
{
    info->ribbon = L"<Settings><Tabs>";
    info->init = [](IToolbarInitParam* param) {
        ++g_initBroken.runs;
        g_initBroken.tabId = param->GetTabId();
    };
    return 1;
}

int Failing(ToolbarInfo*)
{
    return 0;
}

// A layout with more controls than the command range holds.
int Huge(ToolbarInfo* info)
{
    static std::wstring text;
    if (text.empty()) {
        text = L"<Settings><CommandBars><CommandBars><CommandBar Class=\"CXTPRibbonBar\"><Tabs><Tab Id=\"0\" "
               L"Caption=\"大\"><Groups><Group Id=\"1\"><Controls>";
        for (int i = 0; i < 1000; ++i)
            text += L"<Control Id=\"" + std::to_wstring(i) + L"\"/>";
        text +=
            L"</Controls></Group></Groups></Tab></Tabs></CommandBar></CommandBars></CommandBars></Settings>";
    }
    info->ribbon = text.c_str();
    return 1;
}

// The main frame's part, for the tests: a ribbon, a manager over it and what the manager refused.
struct Frame {
    explicit Frame(std::vector<std::pair<std::wstring, ToolbarProvider>> providers)
    {
        manager.SetProblemSinks({[this](const std::wstring& t) { logged.push_back(t); },
                                 [this](const std::wstring& t) { status.push_back(t); }});
        for (auto& [key, provider] : providers)
            manager.RegisterProvider(key, provider);
        ribbon.SetUpdateInterval(0);
    }
    bool Build() { return manager.BuildRibbon(&ribbon); }
    compat::ui::RibbonGroup* Group(const std::wstring& key, int id)
    {
        return manager.TabOf(key)->FindGroup(id);
    }
    RibbonControl* Control(const std::wstring& key, int group, int index)
    {
        return Group(key, group)->Controls()[static_cast<std::size_t>(index)].get();
    }

    compat::ui::RibbonBar ribbon;
    ToolbarManager manager;
    std::vector<std::wstring> logged;
    std::vector<std::wstring> status;
};

} // namespace

TEST(ToolbarManager, MergesTheProgramAndViewLayoutsWithIdsOfItsOwn)
{
    Frame f({{L"Begin", BeginToolbarInfo}, {L"QW", QwToolbarInfo}, {L"view.a", ViewA}, {L"view.b", ViewB}});
    f.manager.RegisterProvider(L"Begin", ViewB); // the first registration of a key wins
    ASSERT_TRUE(f.Build());

    struct Expect {
        const wchar_t* key;
        int tab;
        int base;
        std::vector<int> layoutIds;
        const char* caption;
    };
    for (const Expect& e :
         {Expect{L"Begin", 0, 10000, {101, 102, 106}, "开始"}, Expect{L"QW", 1, 10003, {101, 102}, "设备"},
          Expect{L"view.a", 2, 10005, {101, 105, 108, 107, 109}, "视图A"},
          Expect{L"view.b", 3, 10010, {101, 201}, "视图B"}}) {
        const ToolbarTabRecord* record = f.manager.Record(e.key);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->tabId, e.tab);
        EXPECT_EQ(record->baseId, e.base);
        EXPECT_EQ(record->layoutIds, e.layoutIds);
        compat::ui::RibbonTab* tab = f.manager.TabOf(e.key);
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->Caption(), QString::fromUtf8(e.caption));
        EXPECT_FALSE(tab->IsVisible()); // every tab starts hidden
    }
    ASSERT_EQ(f.ribbon.TabCount(), 4);
    EXPECT_EQ(f.Control(L"Begin", 1, 0)->Caption(), QStringLiteral("新建"));
    EXPECT_EQ(f.Control(L"Begin", 1, 2)->Action()->toolTip(), QStringLiteral("搜索设备"));
    EXPECT_EQ(f.Control(L"QW", 1, 1)->Id(), 10004);

    // Pop-ups: the layout id used on the tab and in the pop-up shares one command id; each provider's copy
    // of bar 5 gets a bar id of its own, and the bar that no control names is left out.
    RibbonControl* popupA = f.Control(L"view.a", 1, 1);
    RibbonControl* popupB = f.Control(L"view.b", 1, 0);
    ASSERT_NE(popupA->PopupBar(), nullptr);
    ASSERT_NE(popupB->PopupBar(), nullptr);
    EXPECT_EQ(popupA->PopupBar()->BarId(), ToolbarManager::kFirstBarId);
    EXPECT_EQ(popupB->PopupBar()->BarId(), ToolbarManager::kFirstBarId + 1);
    EXPECT_EQ(popupA->PopupBar()->Controls()[0]->Id(), 10005);
    EXPECT_EQ(f.Control(L"view.a", 1, 0)->Id(), 10005);
    EXPECT_EQ(popupB->PopupBar()->Controls()[0]->Id(), 10011);
    const std::string master = f.manager.MasterLayout();
    EXPECT_EQ(master.find("unused bar"), std::string::npos);
    EXPECT_EQ(master.find("no id, passed over"), std::string::npos);
    EXPECT_NE(master.find("Title=\"The Ribbon\""), std::string::npos);
}

TEST(ToolbarManager, PictureStripsPutEachIconOnItsControlAndIgnoreIndexesPastTheStrip)
{
    Frame f({{L"Begin", BeginToolbarInfo}, {L"view.a", ViewA}});
    ASSERT_TRUE(f.Build());
    auto colour = [](RibbonControl* control) {
        return control->Icon().pixmap(16, 16).toImage().pixelColor(8, 8);
    };
    EXPECT_EQ(colour(f.Control(L"view.a", 1, 0)), QColor(Qt::red));
    EXPECT_EQ(colour(f.Control(L"view.a", 1, 1)), QColor(Qt::green));
    const int base = f.manager.Record(L"view.a")->baseId;
    ASSERT_NE(f.Control(L"view.a", 1, 1)->PopupBar()->FindControl(base + 3), nullptr);
    EXPECT_EQ(colour(f.Control(L"view.a", 1, 1)->PopupBar()->FindControl(base + 3)), QColor(Qt::blue));
    EXPECT_TRUE(f.Control(L"view.a", 1, 2)->Icon().isNull()); // Icon 5 on a strip of three
    // The program's own strips (skin/toolbar/begin.png: three 32 x 32 icons).
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.Control(L"Begin", 1, i)->Icon().availableSizes().value(0), QSize(32, 32));
}

TEST(ToolbarManager, RoutesCommandsAndUpdatesToTheSelectedTabsOwnerInItsLayoutIds)
{
    Frame f({{L"Begin", BeginToolbarInfo}, {L"QW", QwToolbarInfo}});
    ASSERT_TRUE(f.Build());
    FakeToolbar begin;
    FakeToolbar qw;
    f.manager.SetToolbarHandler(L"Begin", &begin);
    f.manager.SetToolbarHandler(L"QW", &qw);
    ASSERT_TRUE(f.manager.SelectToolbar(L"QW"));
    f.Control(L"QW", 1, 0)->Action()->trigger(); // through the ribbon's own routing
    EXPECT_EQ(qw.commands, std::vector<int>{101});

    ASSERT_TRUE(f.manager.SelectToolbar(L"Begin"));
    f.manager.RouteCommand(10000, nullptr);
    f.manager.RouteCommand(10003, nullptr); // QW's 101: outside the selected tab's window
    EXPECT_EQ(begin.commands, std::vector<int>{101});
    EXPECT_EQ(qw.commands, std::vector<int>{101});

    begin.updates.clear(); // selecting ran an update pass
    CommandUpdate update;
    update.id = 10004; // a QW command while "Begin" is selected: ignored there
    f.manager.RouteUpdate(&update);
    EXPECT_TRUE(begin.updates.empty());
    begin.onUpdate = [](CommandUpdate* u, IToolbarCallback*) { u->Enable(u->id != 102); };
    update.id = 10001;
    f.manager.RouteUpdate(&update);
    EXPECT_EQ(begin.updates, std::vector<int>{102});
    EXPECT_EQ(update.id, 10001); // set back after the call
    EXPECT_FALSE(update.enabled);
    // The ribbon's update pass reaches the same owner and applies the answer.
    f.ribbon.RunUpdatePass();
    EXPECT_FALSE(f.Control(L"Begin", 1, 1)->Action()->isEnabled());
    EXPECT_TRUE(f.Control(L"Begin", 1, 0)->Action()->isEnabled());

    // Show, remove: "Begin" is never hidden.
    EXPECT_TRUE(f.manager.ShowToolbar(L"QW"));
    EXPECT_EQ(qw.shows, 1);
    EXPECT_TRUE(f.manager.TabOf(L"QW")->IsVisible());
    EXPECT_EQ(f.ribbon.SelectedTab(), f.manager.TabOf(L"Begin")); // showing does not select
    EXPECT_TRUE(f.manager.RemoveToolbar(L"Begin"));
    EXPECT_TRUE(f.manager.TabOf(L"Begin")->IsVisible());
    EXPECT_EQ(f.manager.Record(L"Begin")->handler, &begin);
    EXPECT_TRUE(f.manager.RemoveToolbar(L"QW"));
    EXPECT_FALSE(f.manager.TabOf(L"QW")->IsVisible());
    EXPECT_EQ(f.manager.Record(L"QW")->handler, nullptr);
    EXPECT_FALSE(f.manager.SelectToolbar(L"nobody"));
    EXPECT_FALSE(f.manager.RemoveToolbar(L"nobody"));
    EXPECT_TRUE(f.manager.ShowToolbar(L"nobody"));
}

TEST(ToolbarManager, CallbackFindsControlsAndBindsGroupOptionButtonsWithinTheirRange)
{
    Frame f({{L"Begin", BeginToolbarInfo}, {L"QW", QwToolbarInfo}, {L"view.a", ViewA}});
    ASSERT_TRUE(f.Build());
    FakeToolbar view;
    f.manager.SetToolbarHandler(L"view.a", &view);
    ASSERT_TRUE(f.manager.SelectToolbar(L"view.a"));
    int boundCalls = 0;
    bool results[4] = {};
    QAction* found[3] = {};
    view.onCommand = [&](int, IToolbarCallback* bars) {
        found[0] = bars->FindControl(105);
        found[1] = bars->FindControl(107); // inside the pop-up bar
        found[2] = bars->FindControl(999);
        results[0] = bars->BindControl(3, [&](const Notification*, IToolbarCallback* inner) {
            ++boundCalls;
            EXPECT_NE(inner->FindGroup(3), nullptr);
        });
        results[1] = bars->BindControl(30, [](const Notification*, IToolbarCallback*) {});
        results[2] = bars->BindControl(4, [](const Notification*, IToolbarCallback*) {}); // no such group
        results[3] = bars->BindControl(3, {});
    };
    f.manager.RouteCommand(10005, nullptr);
    EXPECT_EQ(found[0], f.Control(L"view.a", 1, 1)->Action());
    EXPECT_EQ(found[1], f.Control(L"view.a", 1, 1)->PopupBar()->FindControl(10008)->Action());
    EXPECT_EQ(found[2], nullptr);
    EXPECT_TRUE(results[0]);
    EXPECT_FALSE(results[1]);
    EXPECT_FALSE(results[2]);
    EXPECT_FALSE(results[3]);
    // Group 3 on tab 2: 3 + 30 x 2 + 12000.
    EXPECT_EQ(f.Group(L"view.a", 3)->OptionId(), 12063);
    f.manager.RouteCommand(12063, nullptr);
    EXPECT_EQ(boundCalls, 1);
    f.Group(L"view.a", 3)->OptionButton()->click();
    EXPECT_EQ(boundCalls, 2);
    EXPECT_EQ(view.commands, std::vector<int>{101}); // the click did not reach OnCommand
    // Group 30 would take 12090, the id of group 0 of the next tab: refused, logged and reported.
    ASSERT_EQ(f.status.size(), 1u);
    EXPECT_NE(f.status[0].find(L"group 30"), std::wstring::npos);
    EXPECT_EQ(f.logged, f.status);
    EXPECT_EQ(f.manager.Record(L"view.a")->bound.count(12090), 0u);
}

TEST(ToolbarManager, InitCallbacksMapLayoutIdsAndRunAlsoWithoutATab)
{
    g_initA = {};
    g_initBroken = {};
    Frame f({{L"Begin", BeginToolbarInfo}, {L"broken", Broken}, {L"failing", Failing}, {L"view.a", ViewA}});
    ASSERT_TRUE(f.Build());
    EXPECT_EQ(g_initA.runs, 1);
    EXPECT_EQ(g_initA.tabId, 1);
    EXPECT_EQ(g_initA.map101, 10003);
    EXPECT_EQ(g_initA.map999, -1);
    EXPECT_EQ(g_initBroken.runs, 1);
    EXPECT_EQ(g_initBroken.tabId, -1);
    EXPECT_EQ(f.manager.TabOf(L"broken"), nullptr);
    EXPECT_EQ(f.manager.TabOf(L"failing"), nullptr);
    EXPECT_EQ(f.ribbon.TabCount(), 2);
    // A provider without a layout says so itself; a layout that cannot be read is told, so that a view's
    // missing buttons have a reason.
    ASSERT_EQ(f.status.size(), 1u);
    EXPECT_NE(f.status[0].find(L"\"broken\" cannot be read"), std::wstring::npos);
}

// A view whose init callback fills its colour gallery (layout id 106), reaching the control through the
// command bars, its tab id and MapId, as the waveform view does.
const wchar_t* const kGalleryView = LR"(<Settings><CommandBars><CommandBars>
 <CommandBar Class="CXTPRibbonBar"><Tabs><Tab Id="3" Caption="波形"><Groups><Group Id="1" Caption="颜色"><Controls>
  <Control Class="CXTPControlGallery" Id="106" Caption="颜色"/>
 </Controls></Group></Groups></Tab></Tabs></CommandBar>
</CommandBars></CommandBars></Settings>)";

int g_galleryFilled = 0;

int GalleryView(ToolbarInfo* info)
{
    info->ribbon = kGalleryView;
    info->init = [](IToolbarInitParam* param) {
        auto* bars = static_cast<compat::ui::RibbonBar*>(param->GetCommandBars());
        const int command = param->MapId(106);
        for (int i = 0; bars && i < bars->TabCount(); ++i) {
            if (bars->Tab(i)->Id() != param->GetTabId())
                continue;
            for (compat::ui::RibbonGroup* group : bars->Tab(i)->Groups())
                for (const auto& control : group->Controls())
                    if (control->Id() == command) {
                        control->AddGallerySection(QStringLiteral("Theme Colors"));
                        control->AddGalleryItem(QIcon(), QStringLiteral("Red"), 0);
                        ++g_galleryFilled;
                    }
        }
    };
    return 1;
}

TEST(ToolbarManager, InitCallbacksFindTheirControlsInTheLoadedRibbon)
{
    g_galleryFilled = 0;
    Frame f({{L"Begin", BeginToolbarInfo}, {L"wave", GalleryView}});
    ASSERT_TRUE(f.Build());
    EXPECT_EQ(g_galleryFilled, 1);
    RibbonControl* gallery = f.Control(L"wave", 1, 0);
    ASSERT_NE(gallery->PopupBar(), nullptr);
    EXPECT_NE(gallery->PopupBar()->Menu()->findChild<QAction*>("item0"), nullptr);
}

// A view with the waveform view's trigger level: an edit with spin buttons, and a check box.
const wchar_t* const kSpinView = LR"(<Settings><CommandBars><CommandBars>
 <CommandBar Class="CXTPRibbonBar"><Tabs><Tab Id="4" Caption="波形"><Groups><Group Id="1" Caption="触发"><Controls>
  <Control Class="CXTPControlEdit" Id="303" Caption="触发电平(%):" ShowSpinButtons="1"/>
  <Control Class="CXTPControlCheckBox" Id="202" Caption="显示网格"/>
 </Controls></Group></Groups></Tab></Tabs></CommandBar>
</CommandBars></CommandBars></Settings>)";

int SpinView(ToolbarInfo* info)
{
    info->ribbon = kSpinView;
    return 1;
}

TEST(ToolbarManager, AnEditsSpinButtonsAndLostFocusReachTheOwnerWithTheirCodes)
{
    Frame f({{L"Begin", BeginToolbarInfo}, {L"wave", SpinView}});
    ASSERT_TRUE(f.Build());
    FakeToolbar wave;
    f.manager.SetToolbarHandler(L"wave", &wave);
    ASSERT_TRUE(f.manager.SelectToolbar(L"wave"));
    RibbonControl* level = f.Control(L"wave", 1, 0);
    level->Widget()->findChild<QToolButton*>("spinUp")->click();
    level->Widget()->findChild<QToolButton*>("spinDown")->click();
    emit level->Widget()->findChild<QLineEdit*>()->editingFinished();
    f.Control(L"wave", 1, 1)->CheckBox()->click();
    EXPECT_EQ(wave.commands, (std::vector<int>{303, 303, 303, 202}));
    EXPECT_EQ(wave.codes, (std::vector<int>{4104, 4105, 512, 1}));
}

TEST(ToolbarManager, RefusesALayoutWhoseCommandIdsWouldPassTheRoutedRange)
{
    Frame f({{L"Begin", BeginToolbarInfo}, {L"huge", Huge}, {L"QW", QwToolbarInfo}});
    ASSERT_TRUE(f.Build());
    EXPECT_EQ(f.manager.TabOf(L"huge"), nullptr);
    EXPECT_EQ(f.manager.Record(L"huge")->tabId, -1);
    ASSERT_EQ(f.status.size(), 1u);
    EXPECT_NE(f.status[0].find(L"\"huge\" needs the command ids 10003 ... 11002"), std::wstring::npos);
    EXPECT_EQ(f.logged, f.status);
    // The next provider gets the ids the refused one did not take.
    EXPECT_EQ(f.manager.Record(L"QW")->baseId, 10003);
    EXPECT_EQ(f.manager.Record(L"QW")->tabId, 1);
}

int Unreadable(ToolbarInfo* info)
{
    info->ribbon = L"<Settings><CommandBars><Tab Id=\"1\"></CommandBars>";
    return 1;
}

int WithoutTabs(ToolbarInfo* info)
{
    info->ribbon =
        L"<Settings><CommandBars><CommandBar><Tab Id=\"1\" Caption=\"x\"/></CommandBar></CommandBars>"
        L"</Settings>";
    return 1;
}

TEST(ToolbarManager, ALayoutThatCannotBeUsedIsReportedAndLeftOut)
{
    Frame f({{L"Begin", BeginToolbarInfo},
             {L"broken", Unreadable},
             {L"flat", WithoutTabs},
             {L"QW", QwToolbarInfo}});
    ASSERT_TRUE(f.Build());
    EXPECT_EQ(f.manager.TabOf(L"broken"), nullptr);
    EXPECT_EQ(f.manager.TabOf(L"flat"), nullptr);
    ASSERT_EQ(f.status.size(), 2u);
    EXPECT_NE(f.status[0].find(L"\"broken\" cannot be read"), std::wstring::npos);
    EXPECT_NE(f.status[1].find(L"\"flat\" has no Tabs"), std::wstring::npos);
    EXPECT_EQ(f.logged, f.status);
    EXPECT_EQ(f.manager.Record(L"QW")->tabId, 1);
}

TEST(ToolbarManager, ToolButtonsGoOnTheBeginTabAndReachTheirOwnCallbacks)
{
    Frame f({{L"Begin", BeginToolbarInfo}, {L"QW", QwToolbarInfo}});
    f.manager.SetNextCommandId(10990); // room for seven tool buttons only
    ASSERT_TRUE(f.Build());
    FakeToolbar begin;
    int device = 0;
    begin.object = &device;
    f.manager.SetToolbarHandler(L"Begin", &begin);
    f.manager.SelectToolbar(L"Begin");
    EXPECT_TRUE(f.manager.AddToolGroup(4));
    EXPECT_TRUE(f.manager.AddToolGroup(4)); // the group exists already: still true
    EXPECT_EQ(f.manager.TabOf(L"Begin")->Groups().size(), 2u);
    EXPECT_EQ(f.Group(L"Begin", 4)->Caption(), QStringLiteral("工具"));

    std::vector<void*> objects;
    int updates = 0;
    auto button = [&](int command, int group = 4) {
        ToolButtonInfo info;
        info.groupId = group;
        info.command = command;
        info.caption = L"工具" + std::to_wstring(command);
        info.onCommand = [&](const Notification*, void* object) { objects.push_back(object); };
        info.onUpdate = [&](CommandUpdate* update) {
            ++updates;
            update->Enable(false);
        };
        return info;
    };
    EXPECT_FALSE(f.manager.AddToolButton(button(101)));    // a command number the tab holds
    EXPECT_FALSE(f.manager.AddToolButton(button(304, 5))); // no group 5
    ASSERT_TRUE(f.manager.AddToolButton(button(304)));
    RibbonControl* first = f.Control(L"Begin", 4, 0);
    EXPECT_EQ(first->Id(), 10994);
    EXPECT_EQ(first->Caption(), QStringLiteral("工具304"));
    EXPECT_FALSE(f.manager.AddToolButton(button(304))); // the same number twice
    first->Action()->trigger();
    EXPECT_EQ(objects, std::vector<void*>{&device});
    EXPECT_TRUE(begin.commands.empty());
    f.ribbon.RunUpdatePass();
    EXPECT_GE(updates, 1);
    EXPECT_FALSE(first->Action()->isEnabled());

    // 10995 ... 11000 fit; the next would lie outside the routed range and is refused.
    for (int n = 1; n <= 6; ++n)
        EXPECT_TRUE(f.manager.AddToolButton(button(304 + n)));
    EXPECT_EQ(f.Control(L"Begin", 4, 6)->Id(), 11000);
    EXPECT_TRUE(f.status.empty());
    EXPECT_FALSE(f.manager.AddToolButton(button(320)));
    ASSERT_EQ(f.status.size(), 1u);
    EXPECT_NE(f.status[0].find(L"11001"), std::wstring::npos);
    EXPECT_EQ(f.Group(L"Begin", 4)->Controls().size(), 7u);
}
