// The ribbon widget under the offscreen platform: a layout with pop-ups, combo boxes and check boxes, the
// picture strips, the update pass and the two window helpers.
#include "compat/ui/Ribbon.h"
#include "compat/ui/WindowHelpers.h"

#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QPainter>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>

#include <unistd.h>

using namespace compat::ui;

namespace {

// The pointer is kept only so that its initializer runs before main: googletest must be given the
// environment before the tests start, and it then owns and deletes the object.
const auto* const kEnvironment =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("CompatUiTests"));

// The controls name their pop-up and list bars by CommandBarId: 11 opens bar 7 and 12 fills from
// bar 8. Both bars stand after the ribbon bar, so such a link can only be resolved against the
// whole document. The gallery names no bar, and group 2 and tab 1 are empty on purpose.
const char* const kLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<Settings CompactMode="1"><CommandBars><CommandBars>
 <CommandBar Class="CXTPRibbonBar" BarID="1"><Tabs>
  <Tab Id="0" Caption="波形"><Groups>
   <Group Id="1" Caption="显示"><Controls>
    <Control Class="CXTPControlButton" Id="10" Icon="0" Caption="开始" TooltipText="开始测量"/>
    <Control Class="CXTPControlPopup" Id="11" Icon="1" Caption="颜色" CommandBarId="7"/>
    <Control Class="CXTPControlComboBox" Id="12" Caption="通道" CommandBarId="8" Width="80"/>
    <Control Class="CXTPControlCheckBox" Id="13" Caption="网格"/>
    <Control Class="CXTPControlGallery" Id="14" Caption="颜色表"/>
   </Controls></Group>
   <Group Id="2" Caption="其他"/>
  </Groups></Tab>
  <Tab Id="1" Caption="第二"/>
 </Tabs></CommandBar>
 <CommandBar Class="CXTPPopupBar" BarID="7"><Controls>
  <Control Class="CXTPControlButton" Id="20" Icon="2" Caption="红"/>
  <Control Class="CXTPControlButton" Id="21" Caption="蓝"/>
 </Controls></CommandBar>
 <CommandBar Class="CXTPControlComboBoxList" BarID="8"><Items Count="2" Item0="U1" Item1="U2"/></CommandBar>
</CommandBars></CommandBars></Settings>)";

// Paints a row of square icons, each in a hue of its own, so that one pixel tells which icon a
// control received: icon 0 has hue 0, icon 1 hue 60 and icon 2 hue 120. Hues end at 359, so count
// must stay at 6 or below.
QPixmap Strip(int count, int size)
{
    QPixmap strip(count * size, size);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    for (int k = 0; k < count; ++k)
        painter.fillRect(k * size, 0, size, size, QColor::fromHsv(k * 60, 255, 255));
    return strip;
}

// Here group is an id while index is a position in that group. Neither is checked, so the group
// must exist and hold more than index controls. The pointer is borrowed from the group's own list.
RibbonControl* ControlOf(RibbonTab* tab, int group, int index)
{
    return tab->FindGroup(group)->Controls()[static_cast<std::size_t>(index)].get();
}

} // namespace

// Follows one layout from the tabs down to the pop-up and list bars, then loads two bad ones into
// the same bar. The ASSERT lines guard the sizes and pointers that later lines index or follow.
TEST(Ribbon, ReadsTabsGroupsControlsPopupsAndLists)
{
    RibbonBar bar;
    std::string error;
    ASSERT_TRUE(bar.LoadLayout(kLayout, &error)) << error;
    ASSERT_EQ(bar.TabCount(), 2);
    RibbonTab* tab = bar.Tab(0);
    EXPECT_EQ(tab->Id(), 0);
    EXPECT_EQ(tab->Caption(), QStringLiteral("波形"));
    ASSERT_EQ(tab->Groups().size(), 2u);
    EXPECT_EQ(tab->Groups()[0]->Caption(), QStringLiteral("显示"));
    ASSERT_EQ(tab->Groups()[0]->Controls().size(), 5u);

    RibbonControl* start = ControlOf(tab, 1, 0);
    EXPECT_EQ(start->Id(), 10);
    EXPECT_TRUE(start->IsLarge());
    EXPECT_EQ(start->Action()->toolTip(), QStringLiteral("开始测量"));
    // The way back from an action to its control has to give the very same object, not an equal
    // one.
    EXPECT_EQ(RibbonControl::FromAction(start->Action()), start);

    RibbonControl* popup = ControlOf(tab, 1, 1);
    ASSERT_NE(popup->PopupBar(), nullptr);
    EXPECT_EQ(popup->PopupBar()->BarId(), 7);
    ASSERT_EQ(popup->PopupBar()->Controls().size(), 2u);
    EXPECT_EQ(popup->PopupBar()->FindControl(21)->Caption(), QStringLiteral("蓝"));
    // The cast is unchecked and relies on a pop-up control being shown by a QToolButton. The
    // button must carry the pop-up bar's own menu, since entries found through the bar are the
    // ones the user opens.
    EXPECT_EQ(static_cast<QToolButton*>(popup->Widget())->menu(), popup->PopupBar()->Menu());

    RibbonControl* combo = ControlOf(tab, 1, 2);
    ASSERT_NE(combo->ComboBox(), nullptr);
    EXPECT_EQ(combo->ComboBox()->count(), 2);
    EXPECT_EQ(combo->ComboBox()->itemText(1), QStringLiteral("U2"));
    EXPECT_FALSE(combo->IsLarge());
    ASSERT_NE(ControlOf(tab, 1, 3)->CheckBox(), nullptr);

    // A failed load does not keep the former layout: the tab count falls to 0. The tab and control
    // pointers taken above are therefore not used from here on.
    EXPECT_FALSE(bar.LoadLayout("<Settings><Tabs>", &error));
    EXPECT_NE(error.find("does not parse"), std::string::npos);
    EXPECT_EQ(bar.TabCount(), 0);
    // This text is well-formed XML, so it gets past the parser and fails for a reason of its own,
    // with a different message.
    EXPECT_FALSE(bar.LoadLayout("<Settings/>", &error));
    EXPECT_EQ(error, "the ribbon layout holds no ribbon bar");
}

// Entry k of the id list belongs to icon k of the strip, counted from the left in squares as wide
// as the strip is high.
TEST(Ribbon, PictureStripGivesOneIconPerEntryAndSkipsZeroEntries)
{
    RibbonBar bar;
    ASSERT_TRUE(bar.LoadLayout(kLayout));
    // Three icons of 16 x 16; entry 1 names no control.
    bar.SetIcons(Strip(3, 16), {10, 0, 20});
    RibbonTab* tab = bar.Tab(0);
    QImage first = ControlOf(tab, 1, 0)->Icon().pixmap(16, 16).toImage();
    // Pixel (8, 8) lies well inside a 16 x 16 icon, away from its neighbours' colours.
    EXPECT_EQ(first.pixelColor(8, 8).rgb(), QColor::fromHsv(0, 255, 255).rgb());
    EXPECT_TRUE(ControlOf(tab, 1, 1)->Icon().isNull());
    QImage red = ControlOf(tab, 1, 1)->PopupBar()->FindControl(20)->Icon().pixmap(16, 16).toImage();
    // A zero entry still uses up its icon. Id 20 stands at place 2 and so gets hue 2 * 60 = 120;
    // if the zero were dropped from the list, it would get hue 60.
    EXPECT_EQ(red.pixelColor(8, 8).rgb(), QColor::fromHsv(120, 255, 255).rgb());
    // More entries than icons: the surplus is ignored; a strip without height gives nothing.
    bar.SetIcons(Strip(1, 16), {11, 12, 13});
    // The strip has one icon for three ids: 11 takes it, while 12 and 13 go without.
    EXPECT_FALSE(ControlOf(tab, 1, 1)->Icon().isNull());
    EXPECT_TRUE(ControlOf(tab, 1, 3)->Icon().isNull());
    bar.SetIcons(QPixmap(), {13});
    EXPECT_TRUE(ControlOf(tab, 1, 3)->Icon().isNull());
    // A control read later with an id the strip names gets its icon at once; a button added by hand shows
    // only its own.
    ASSERT_TRUE(bar.LoadLayout(kLayout));
    // The last strip given was the empty one, which named only 13. The icon of 11 therefore comes
    // from the call before it: an empty strip does not wipe out what earlier strips assigned, and
    // a new layout does not either.
    EXPECT_FALSE(ControlOf(bar.Tab(0), 1, 1)->Icon().isNull());
    // Id 11 is chosen because the strip has an icon for it. The button is handed an empty QIcon
    // and must stay without a picture.
    RibbonControl* added = bar.AddButton(bar.Tab(0)->FindGroup(2), 11, "x", "y", QIcon());
    EXPECT_TRUE(added->Icon().isNull());
}

// The sink answers by writing into the state it is handed, and the pass then carries the answer
// over to the action, the check box or the caption. The same bar is afterwards used for a hidden
// tab and for commands.
TEST(Ribbon, UpdatePassAsksEveryControlOfTheSelectedVisibleTabAndAppliesTheAnswer)
{
    RibbonBar bar;
    bar.SetUpdateInterval(0);
    ASSERT_TRUE(bar.LoadLayout(kLayout));
    std::vector<int> asked;
    // The ids are noted in the order of the calls, and the list is compared as a whole, so an
    // extra or repeated question fails the test too.
    bar.SetUpdateSink([&](ControlState& state) {
        asked.push_back(state.id);
        if (state.id == 10)
            state.enabled = false;
        if (state.id == 13)
            state.checked = 1;
        // Control 21 sits in the pop-up bar, so its new caption shows that answers reach controls
        // below the group. The text is given together with textSet.
        if (state.id == 21) {
            state.text = L"绿";
            state.textSet = true;
        }
    });
    bar.SelectTab(bar.Tab(0));
    bar.RunUpdatePass();
    // The order is that of the layout, with the entries of a pop-up directly after the control
    // that opens it: 11 is followed by 20 and 21 before 12 has its turn.
    EXPECT_EQ(asked, (std::vector<int>{10, 11, 20, 21, 12, 13, 14}));
    RibbonTab* tab = bar.Tab(0);
    EXPECT_FALSE(ControlOf(tab, 1, 0)->Action()->isEnabled());
    EXPECT_EQ(ControlOf(tab, 1, 3)->CheckBox()->checkState(), Qt::Checked);
    EXPECT_EQ(ControlOf(tab, 1, 1)->PopupBar()->FindControl(21)->Caption(), QStringLiteral("绿"));

    asked.clear();
    bar.SetTabVisible(tab, false);
    bar.RunUpdatePass();
    EXPECT_TRUE(asked.empty()); // a hidden selected tab is not asked

    // A command reaches the sink with its id and is followed by a pass.
    bar.SetTabVisible(tab, true);
    bar.SelectTab(tab); // hiding the selected tab selected the other one
    std::vector<int> fired;
    // The control may be null because a group's option button sends an id that belongs to no
    // control.
    bar.SetCommandSink([&](int id, RibbonControl* control) {
        fired.push_back(id);
        EXPECT_TRUE(control == nullptr || control->Id() == id);
    });
    // The first pass disabled this action, as the sink answers false for id 10. It is enabled
    // again so that the trigger does not meet a disabled action.
    ControlOf(tab, 1, 0)->Action()->setEnabled(true);
    ControlOf(tab, 1, 0)->Action()->trigger();
    // Group 2 has no controls at all; its option button works from the id set here.
    tab->FindGroup(2)->SetOptionId(12034);
    tab->FindGroup(2)->OptionButton()->click();
    EXPECT_EQ(fired, (std::vector<int>{10, 12034}));
    EXPECT_FALSE(asked.empty());
}

// Group ids and control ids are separate number ranges: 5 is both a group of the tab and a check
// box of the pop-up bar, and each lookup must find its own kind.
TEST(Ribbon, GroupsDeclaredInvisibleStartHiddenAndPopupControlsOfEveryClassAreSafeToAsk)
{
    RibbonBar bar;
    ASSERT_TRUE(bar.LoadLayout(R"(<Settings><CommandBars><CommandBars>
 <CommandBar Class="CXTPRibbonBar"><Tabs><Tab Id="0" Caption="报表"><Groups>
  <Group Id="5" Caption="导出"><Controls><Control Class="CXTPControlPopup" Id="1" CommandBarId="3"/></Controls></Group>
  <Group Id="6" Caption="显示格式" Visible="0"><Controls><Control Class="CXTPControlButton" Id="2"/></Controls></Group>
 </Groups></Tab></Tabs></CommandBar>
 <CommandBar Class="CXTPPopupBar" BarID="3"><Controls>
  <Control Class="CXTPControlComboBox" Id="4" Caption="分屏"/>
  <Control Class="CXTPControlCheckBox" Id="5" Caption="标签"/>
 </Controls></CommandBar>
</CommandBars></CommandBars></Settings>)"));
    RibbonTab* tab = bar.Tab(0);
    // The bar is never shown in this test, so isVisible() would be false for both groups.
    // isHidden() tells whether the group itself was hidden, which is the difference wanted here.
    EXPECT_FALSE(tab->FindGroup(5)->isHidden());
    EXPECT_TRUE(tab->FindGroup(6)->isHidden()); // until its owner shows it
    tab->FindGroup(6)->setVisible(true);
    EXPECT_FALSE(tab->FindGroup(6)->isHidden());
    // Controls of a pop-up bar have no widget of their own in a group.
    RibbonPopupBar* popup = ControlOf(tab, 5, 0)->PopupBar();
    ASSERT_NE(popup, nullptr);
    // The control is found and only its widget is missing, so callers have to test ComboBox() and
    // CheckBox() for null even when the class in the layout says combo box or check box.
    EXPECT_EQ(popup->FindControl(4)->ComboBox(), nullptr);
    EXPECT_EQ(popup->FindControl(5)->CheckBox(), nullptr);
    // A check box of a pop-up bar is a checkable menu entry: the update pass sets its check mark.
    bar.SetUpdateSink([](ControlState& state) { state.checked = state.id == 5 ? 1 : 0; });
    bar.RunUpdatePass();
    EXPECT_TRUE(popup->FindControl(5)->Action()->isChecked());
    // State() gives the last answer applied, next to the check mark that the menu entry shows.
    EXPECT_EQ(popup->FindControl(5)->State().checked, 1);
}

// The number of entries follows from the Item attributes present, here Item0 and Item1, and not
// from Count. Trusting Count would fill the combo box with millions of empty lines.
TEST(Ribbon, AListCountsOnlyTheItemsItHolds)
{
    // A count far beyond the items written (a damaged or hostile layout) adds no empty entries.
    RibbonBar bar;
    ASSERT_TRUE(bar.LoadLayout(R"(<Settings><CommandBars><CommandBars>
 <CommandBar Class="CXTPRibbonBar"><Tabs><Tab Id="0"><Groups><Group Id="1"><Controls>
  <Control Class="CXTPControlComboBox" Id="1" CommandBarId="8"/>
 </Controls></Group></Groups></Tab></Tabs></CommandBar>
 <CommandBar Class="CXTPControlComboBoxList" BarID="8"><Items Count="5000000" Item0="U1" Item1="U2"/></CommandBar>
</CommandBars></CommandBars></Settings>)"));
    QComboBox* combo = ControlOf(bar.Tab(0), 1, 0)->ComboBox();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("U2"));
}

// Bar 3 opens bar 4 through control 9, and bar 4 points back to bar 3 through control 11.
// Following that last link would build menus without end.
TEST(Ribbon, NestedPopupBarsAreSearchedAndABarNeverOpensInsideItself)
{
    RibbonBar bar;
    ASSERT_TRUE(bar.LoadLayout(R"(<Settings><CommandBars><CommandBars>
 <CommandBar Class="CXTPRibbonBar"><Tabs><Tab Id="0"><Groups><Group Id="1"><Controls>
  <Control Class="CXTPControlPopup" Id="1" CommandBarId="3"/>
 </Controls></Group></Groups></Tab></Tabs></CommandBar>
 <CommandBar Class="CXTPPopupBar" BarID="3"><Controls>
  <Control Class="CXTPControlPopup" Id="9" Caption="更多" CommandBarId="4"/>
 </Controls></CommandBar>
 <CommandBar Class="CXTPPopupBar" BarID="4"><Controls>
  <Control Class="CXTPControlButton" Id="10" Caption="深"/>
  <Control Class="CXTPControlPopup" Id="11" Caption="回" CommandBarId="3"/>
 </Controls></CommandBar>
</CommandBars></CommandBars></Settings>)"));
    RibbonPopupBar* outer = ControlOf(bar.Tab(0), 1, 0)->PopupBar();
    ASSERT_NE(outer, nullptr);
    // Control 10 belongs to bar 4, yet it is found from bar 3: the search goes down into nested
    // pop-up bars.
    RibbonControl* deep = outer->FindControl(10);
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->Caption(), QStringLiteral("深"));
    ASSERT_NE(outer->FindControl(9)->Action()->menu(), nullptr);
    EXPECT_EQ(outer->FindControl(11)->Action()->menu(), nullptr); // bar 3 is already open around it
    std::vector<int> asked;
    bar.SetUpdateSink([&](ControlState& state) { asked.push_back(state.id); });
    bar.RunUpdatePass();
    // The pass goes down the same way, 1, then 9 in bar 3, then 10 and 11 in bar 4. It ends there
    // because 11 opened no menu, so each id comes up once.
    EXPECT_EQ(asked, (std::vector<int>{1, 9, 10, 11}));
}

TEST(Ribbon, GalleryItemsSelectAndSendTheGallerysCommand)
{
    RibbonBar bar;
    ASSERT_TRUE(bar.LoadLayout(kLayout));
    RibbonControl* gallery = ControlOf(bar.Tab(0), 1, 4);
    ASSERT_EQ(gallery->Kind(), ControlKind::Gallery);
    // The layout gives this gallery no CommandBarId, but it still has a pop-up bar, which takes
    // the sections and items added below.
    ASSERT_NE(gallery->PopupBar(), nullptr);
    QPixmap swatch(17, 17);
    swatch.fill(Qt::red);
    gallery->AddGallerySection("Theme Colors");
    gallery->AddGalleryItem(QIcon(swatch), "Red", 3);
    gallery->AddGalleryItem(QIcon(swatch), "Red again", 4);
    std::vector<int> fired;
    // The selection is read inside the sink, so it must already be stored when the command goes
    // out. An owner learns the choice this way, as the command carries only the gallery's id.
    bar.SetCommandSink([&](int id, RibbonControl* control) {
        fired.push_back(id);
        EXPECT_EQ(control->SelectedGalleryItem(), 4);
    });
    // Minus one stands for no choice yet; adding items selects none of them.
    EXPECT_EQ(gallery->SelectedGalleryItem(), -1);
    // An item's action is found by its object name, which is "item" followed by the value given to
    // AddGalleryItem. Renaming those objects would make findChild return null here.
    gallery->PopupBar()->Menu()->findChild<QAction*>("item4")->trigger();
    EXPECT_EQ(fired, std::vector<int>{14});
    EXPECT_EQ(static_cast<QToolButton*>(gallery->Widget())->menu(), gallery->PopupBar()->Menu());
}

TEST(WindowHelpers, BitmapToIconIsOpaqueAndGetProcessWinHanleFindsOnlyOwnWindows)
{
    // The left half of the picture is painted red and the right half stays transparent, so one
    // icon shows both what is kept and what is replaced.
    QPixmap picture(8, 8);
    picture.fill(Qt::transparent);
    {
        // The inner block ends the painter before the picture is read; a pixmap should not be
        // converted while it is still being painted on.
        QPainter painter(&picture);
        painter.fillRect(0, 0, 4, 8, Qt::red);
    }
    QIcon icon = BitmapToIcon(picture);
    QImage image = icon.pixmap(8, 8).toImage();
    EXPECT_EQ(image.size(), QSize(8, 8));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(6, 6), QColor(Qt::black)); // the transparent half became opaque black
    EXPECT_TRUE(BitmapToIcon(QPixmap()).isNull());

    // The offscreen platform: the program's own windows only.
    EXPECT_EQ(GetProcessWinHanle(static_cast<std::uint32_t>(::getpid())), 0u);
    QWidget window;
    window.show();
    EXPECT_EQ(GetProcessWinHanle(static_cast<std::uint32_t>(::getpid())), window.winId());
    // The parent process is a real process but not this one, so its id must give 0 even while this
    // program has a window open.
    EXPECT_EQ(GetProcessWinHanle(static_cast<std::uint32_t>(::getppid())), 0u);
}

namespace {

// The pieces of the waveform view's display group: a radio pair between a label and a combo box, a lone
// radio after it, an edit with spin buttons and a plain one, and a colour gallery.
const char* const kChoiceLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<Settings><CommandBars><CommandBars>
 <CommandBar Class="CXTPRibbonBar"><Tabs><Tab Id="4" Caption="波形视图"><Groups>
  <Group Id="10501" Caption="显示设置"><Controls>
   <Control Class="CXTPControlLabel" Id="210" Caption="填充:"/>
   <Control Class="CXTPControlRadioButton" Id="203" Caption="线"/>
   <Control Class="CXTPControlRadioButton" Id="204" Caption="点"/>
   <Control Class="CXTPControlComboBox" Id="206"/>
   <Control Class="CXTPControlRadioButton" Id="205" Caption="另"/>
   <Control Class="CXTPControlEdit" Id="303" Caption="触发电平(%):" ShowSpinButtons="1" Width="90"/>
   <Control Class="CXTPControlEdit" Id="304" Caption="名称"/>
   <Control Class="CXTPControlGallery" Id="106" Caption="颜色"/>
  </Controls></Group>
 </Groups></Tab></Tabs></CommandBar>
</CommandBars></CommandBars></Settings>)";

// Looks through the first group of the first tab only, and not into pop-up bars. An id that is not
// there gives null, which the callers here mostly use without a test, so the id must stand in
// kChoiceLayout.
RibbonControl* ById(RibbonBar& bar, int id)
{
    for (const auto& control : bar.Tab(0)->Groups()[0]->Controls())
        if (control->Id() == id)
            return control.get();
    return nullptr;
}

} // namespace

// The first half clicks the buttons as a user would, the second lets the update sink decide. In
// both, one button of the pair stays ticked throughout.
TEST(Ribbon, ARadioPairKeepsOneOfTwoAndTheUpdatePassTicksTheOneItNames)
{
    RibbonBar bar;
    bar.SetUpdateInterval(0);
    ASSERT_TRUE(bar.LoadLayout(kChoiceLayout));
    RibbonControl* lines = ById(bar, 203);
    RibbonControl* points = ById(bar, 204);
    RibbonControl* other = ById(bar, 205);
    ASSERT_EQ(lines->Kind(), ControlKind::Radio);
    ASSERT_NE(lines->RadioButton(), nullptr);
    std::vector<int> fired;
    bar.SetCommandSink([&](int id, RibbonControl*) { fired.push_back(id); });

    points->RadioButton()->click();
    lines->RadioButton()->click();
    lines->RadioButton()->click(); // a click on the ticked one leaves it ticked
    // The second click on 203 changes no tick and still sends its command, so an owner must expect
    // the same id twice in a row.
    EXPECT_EQ(fired, (std::vector<int>{204, 203, 203}));
    EXPECT_TRUE(lines->RadioButton()->isChecked());
    EXPECT_FALSE(points->RadioButton()->isChecked());
    // The radio after the combo box is a choice of its own: ticking it leaves the pair alone.
    other->RadioButton()->click();
    EXPECT_TRUE(other->RadioButton()->isChecked());
    EXPECT_TRUE(lines->RadioButton()->isChecked());

    // The owner says 点: the pair follows, and an answer of neither keeps the one ticked.
    int pointMode = 1;
    // With pointMode 1, id 204 compares true with true and answers 1, while 203 compares false
    // with true and answers 0. With pointMode -1 both answer 0, the "neither" case.
    bar.SetUpdateSink([&](ControlState& state) {
        if (state.id == 203 || state.id == 204)
            state.checked = pointMode < 0 ? 0 : (state.id == 204) == (pointMode == 1) ? 1 : 0;
    });
    bar.RunUpdatePass();
    EXPECT_FALSE(lines->RadioButton()->isChecked());
    EXPECT_TRUE(points->RadioButton()->isChecked());
    // The stored states follow the answers as well, not just the buttons on the screen.
    EXPECT_EQ(lines->State().checked, 0);
    EXPECT_EQ(points->State().checked, 1);
    pointMode = -1;
    bar.RunUpdatePass();
    EXPECT_TRUE(points->RadioButton()->isChecked());
}

// The edit control does no arithmetic itself. It sends its command with a code, the owner changes
// its value, and the pass that follows writes the value back into the field.
TEST(Ribbon, AnEditsSpinButtonsAndLostFocusSendItsCommandWithTheirCodes)
{
    RibbonBar bar;
    bar.SetUpdateInterval(0);
    ASSERT_TRUE(bar.LoadLayout(kChoiceLayout));
    RibbonControl* level = ById(bar, 303);
    auto* up = level->Widget()->findChild<QToolButton*>("spinUp");
    auto* down = level->Widget()->findChild<QToolButton*>("spinDown");
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    // Edit 304 does not ask for ShowSpinButtons in the layout, so it has no such child.
    EXPECT_EQ(ById(bar, 304)->Widget()->findChild<QToolButton*>("spinUp"), nullptr);
    auto* edit = level->Widget()->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);

    // An owner as the waveform view is one: the level steps by the codes, stays within 0-100 and is
    // written back by the update pass.
    int value = 98;
    std::vector<int> codes;
    // The three ways of changing the value share the id 303, and LastCode() tells them apart. Text
    // that is no number turns into 0, since toInt() returns 0 when it fails.
    bar.SetCommandSink([&](int id, RibbonControl* control) {
        ASSERT_EQ(id, 303);
        codes.push_back(control->LastCode());
        if (control->LastCode() == kCodeSpinUp)
            value = std::min(value + 1, 100);
        else if (control->LastCode() == kCodeSpinDown)
            value = std::max(value - 1, 0);
        else if (control->LastCode() == kCodeEditDone)
            value = std::clamp(edit->text().toInt(), 0, 100);
    });
    bar.SetUpdateSink([&](ControlState& state) {
        if (state.id == 303) {
            state.textSet = true;
            state.text = std::to_wstring(value);
        }
    });
    for (int i = 0; i < 3; ++i)
        up->click();
    // No pass is run by hand in this test. The field can show 100 only because each command is
    // followed by a pass that asks for the text.
    EXPECT_EQ(edit->text(), QStringLiteral("100"));
    down->click();
    EXPECT_EQ(edit->text(), QStringLiteral("99"));
    // Setting the text from code does not make a QLineEdit emit editingFinished, so the signal is
    // sent by hand in place of Enter or a lost focus.
    edit->setText(QStringLiteral("7"));
    emit edit->editingFinished();
    EXPECT_EQ(edit->text(), QStringLiteral("7"));
    EXPECT_EQ(codes, (std::vector<int>{kCodeSpinUp, kCodeSpinUp, kCodeSpinUp, kCodeSpinDown, kCodeEditDone}));
    // The list above compares against the named constants and would still hold if their values
    // changed. These three lines pin the numbers themselves.
    EXPECT_EQ(codes.front(), 4104);
    EXPECT_EQ(codes[3], 4105);
    EXPECT_EQ(codes.back(), 512);
}

TEST(Ribbon, AColourGalleryCellSendsTheGallerysCommandWithItsColour)
{
    RibbonBar bar;
    bar.SetUpdateInterval(0);
    ASSERT_TRUE(bar.LoadLayout(kChoiceLayout));
    RibbonControl* gallery = ById(bar, 106);
    gallery->FillColorGallery();
    QMenu* menu = gallery->PopupBar()->Menu();
    QStringList labels;
    // The section headings are labels inside the menu, so their texts show which sections were
    // made.
    for (QLabel* label : menu->findChildren<QLabel*>())
        labels << label->text();
    EXPECT_EQ(labels, (QStringList{"Theme Colors", "Standard Colors"}));

    // Cells row by row: the theme colours, then the standard ones, ten a row.
    std::vector<QToolButton*> cells;
    // Each row of cells sits in the menu as a widget action. Walking the actions in menu order
    // keeps the rows in sequence, and the cast passes over entries that are not widget actions.
    for (QAction* action : menu->actions())
        if (auto* widgetAction = qobject_cast<QWidgetAction*>(action))
            for (QToolButton* cell : widgetAction->defaultWidget()->findChildren<QToolButton*>())
                cells.push_back(cell);
    ASSERT_EQ(cells.size(), 20u);
    struct Case {
        int cell;
        QColor colour;
        const char* name;
    };
    // Places 0 to 9 are the theme colours and 10 to 19 the standard ones, so 11 is the second
    // standard colour. The cases include both ends of the theme row and the very last cell.
    const Case cases[] = {
        {0, QColor(255, 255, 255), "White"},     {3, QColor(0x1F, 0x49, 0x7D), "Dark Blue"},
        {9, QColor(0xF7, 0x96, 0x46), "Orange"}, {11, QColor(255, 0, 0), "Red"},
        {13, QColor(255, 255, 0), "Yellow"},     {19, QColor(0x70, 0x30, 0xA0), "Purple"},
    };
    int selected = -1;
    bar.SetCommandSink([&](int id, RibbonControl* control) {
        EXPECT_EQ(id, 106);
        selected = control->SelectedGalleryItem();
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QToolButton* cell = cells[static_cast<std::size_t>(c.cell)];
        EXPECT_EQ(cell->toolTip(), QString::fromLatin1(c.name));
        const QImage swatch = cell->icon().pixmap(kGalleryCell, kGalleryCell).toImage();
        EXPECT_EQ(swatch.size(), QSize(17, 17));
        // The middle of the 17 x 17 swatch is read, clear of any edge.
        EXPECT_EQ(swatch.pixelColor(8, 8), c.colour);
        cell->click();
        // The value is the colour as 0x00BBGGRR.
        EXPECT_EQ(selected, c.colour.blue() << 16 | c.colour.green() << 8 | c.colour.red());
    }
}

TEST(Ribbon, AHiddenActionHidesItsButtonAndShowingItBringsItBack)
{
    RibbonBar bar;
    ASSERT_TRUE(bar.LoadLayout(kLayout));
    bar.resize(600, 140);
    // A widget counts as visible only when its window is shown too, so without this call the first
    // assertion in the loop would fail for every control.
    bar.show();
    RibbonTab* tab = bar.Tab(0);
    for (int index : {0, 1, 3}) { // a button, a pop-up and a check box
        RibbonControl* control = ControlOf(tab, 1, index);
        ASSERT_TRUE(control->Widget()->isVisible());
        // Only the action is touched. The widget must follow it both ways, whether it is a tool
        // button or the check box, which is a widget of another class.
        control->Action()->setVisible(false);
        EXPECT_FALSE(control->Widget()->isVisible()) << control->Id();
        control->Action()->setVisible(true);
        EXPECT_TRUE(control->Widget()->isVisible()) << control->Id();
    }
}
