// The histogram view's panes on the histogram display's own settings channel: what the control pane
// writes, and the connection step, which takes the module's stored order range instead of writing over it.
#include "app/shell/services/DisplayConfiger.h"
#include "base/records/QwInfo.h"
#include "terminal/Binstack/HistogramDlg.h"
#include "tests/support/OffscreenQt.h"
#include "views/Binpane/HistoInvokeView.h"
#include "views/Binpane/HistogramCtrlView.h"

#include "compat/ui/CPropertyItemCombo.h"
#include "compat/ui/CRecordItemCheck.h"
#include "compat/ui/Ribbon.h"
#include "app/shell/sdk/CommandUpdate.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>

#include <cstdlib>
#include <map>
#include <string>

using namespace binpane;

namespace {

// Registered during static initialisation, so Google Test sets it up before the test creates its
// widgets. The framework owns the object.
const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("BinpaneTests"));

// A settings store in memory. Integers and strings share one map as text, keyed by setting name
// alone: the display number is ignored, so one store can serve only one display.
class MemoryStore final : public DisplayConfiger {
public:
    std::map<std::string, std::string> values;
    int GetDisplay(const char*) override { return 1; }
    bool HasSetting(int, const char* name) override { return values.count(name) != 0; }
    bool GetBool(int, const char*, bool def) override { return def; }
    char GetChar(int, const char*, char def) override { return def; }
    int GetInt(int, const char* name, int def) override
    {
        // Tests for the name first, because operator[] would insert an empty entry that HasSetting
        // would then report as present.
        return values.count(name) ? std::atoi(values[name].c_str()) : def;
    }
    double GetDouble(int, const char*, double def) override { return def; }
    ConfigString* GetString(int, const char*, const char*) override { return nullptr; }
    // Reports success but keeps nothing, so GetBool still answers with the caller's default.
    bool SetBool(int, const char*, bool) override { return true; }
    bool SetChar(int, const char*, char) override { return false; }
    // The comma operator stores the text and then returns true.
    bool SetInt(int, const char* name, int v) override { return values[name] = std::to_string(v), true; }
    bool SetDouble(int, const char*, double) override { return false; }
    bool SetString(int, const char* name, const char* v) override { return values[name] = v, true; }
    bool Save() override { return true; }
};

// The steps share one module and build on each other, so their order matters: the "I3" check needs
// both the function and the element edit, and the end order check needs the start of 5 kept by the
// connection step.
TEST(HistogramPanes, ControlPaneWritesTheModulesTracesAndTheConnectionKeepsItsRange)
{
    MemoryStore current, defaults;
    // Neither value is 0, where the untouched lists start, so a list written over the stored range
    // would show up.
    current.values = {{"startorder", "5"}, {"endorder", "20"}};
    DisplayHostTable host;
    host.currentSettings = &current;
    host.defaultSettings = &defaults;
    QwInfo record = *QwInfo::Create(4, 1);
    // The stores, host table and record are declared earlier and so outlive the module, which is
    // given their addresses.
    CHistogramDlg module(8, &host, &record);
    CHistoInvokeView pane;
    // Commands go straight to the module's Command, without Attach. The lambda holds the module by
    // reference, which works because the pane is declared later and destroyed first.
    pane.Invoker().Bind([&module](std::uint32_t c, void* d, std::uint32_t* s) {
        return static_cast<std::uint32_t>(module.Command(static_cast<int>(c), d, s));
    });
    HistogramCtrlView ctrl(&pane);
    pane.SetControlPane(&ctrl);
    // Called by hand, since without Attach or Show nothing queues it.
    ctrl.BuildRows();
    EXPECT_TRUE(ctrl.RowAt(0).show->IsChecked());
    EXPECT_FALSE(ctrl.RowAt(1).show->IsChecked());
    EXPECT_EQ(ctrl.RowAt(0).function->GetSelectedValue(), 0) << "U";

    // Ticking row 2 shows two traces; ticking row 3 three, and unticking row 2 leaves one.
    ctrl.OnCheckChanged({1, HistogramCtrlView::kShow, 1});
    // Read from the module itself rather than through the invoker, which shows that the write
    // arrived.
    EXPECT_EQ(module.Settings().Format(), 2);
    ctrl.OnCheckChanged({1, HistogramCtrlView::kShow, 2});
    EXPECT_EQ(module.Settings().Format(), 3);
    // The test only reports changes and never ticks a cell, so this tick comes from the handler
    // for the third row.
    EXPECT_TRUE(ctrl.RowAt(1).show->IsChecked());
    ctrl.OnCheckChanged({0, HistogramCtrlView::kShow, 1});
    EXPECT_EQ(module.Settings().Format(), 1);
    EXPECT_FALSE(ctrl.RowAt(2).show->IsChecked());

    // Row 2's function list on "I" and its element list on element 3.
    ctrl.OnComboChanged({1, HistogramCtrlView::kFunction, 1});
    // List position 1 is "I", whose code is 15.
    EXPECT_EQ(module.Settings().Trace(1).item.code, 15);
    EXPECT_EQ(module.Settings().CurrentTrace(), 1u);
    ctrl.OnComboChanged({2, HistogramCtrlView::kElement, 1});
    EXPECT_EQ(module.Settings().Trace(1).item.element, 2);
    // Both edits reach the store as one text: the function's name, then the element counted from
    // 1, so element 2 reads 3.
    EXPECT_EQ(current.values["h2"], "I3");

    // Connecting with the ribbon's lists untouched: the next ribbon update shows the module's stored
    // range in the lists and writes nothing over it.
    compat::ui::RibbonBar bar;
    // The combo boxes carry the ids of the start and end lists and have no items, so the first
    // update has to fill them.
    ASSERT_TRUE(bar.LoadLayout(R"(<?xml version="1.0" encoding="utf-8"?>
<Settings><CommandBars><CommandBars><CommandBar Class="CXTPRibbonBar"><Tabs><Tab Caption="t" Id="1"><Groups>
<Group Caption="g" Id="30002"><Controls>
<Control Class="CXTPControlComboBox" Id="100" Caption="a" CommandBarId="500" Width="103"/>
<Control Class="CXTPControlComboBox" Id="101" Caption="b" CommandBarId="501" Width="103"/>
</Controls></Group></Groups></Tab></Tabs></CommandBar>
<CommandBar Class="CXTPControlComboBoxList" BarID="500"><Items Count="0"/></CommandBar>
<CommandBar Class="CXTPControlComboBoxList" BarID="501"><Items Count="0"/></CommandBar>
</CommandBars></CommandBars></Settings>)"));
    ASSERT_EQ(bar.TabCount(), 1);
    // Controls come in layout order, start before end. The pointers are borrowed from the bar,
    // which must stay alive.
    compat::ui::RibbonControl* startList = bar.Tab(0)->FindGroup(30002)->Controls()[0].get();
    compat::ui::RibbonControl* endList = bar.Tab(0)->FindGroup(30002)->Controls()[1].get();
    ASSERT_TRUE(startList && endList && startList->ComboBox() && endList->ComboBox());
    // No device was attached, so the controller is null and no harmonic range is sent.
    pane.OnConnection(true);
    EXPECT_TRUE(pane.Connected());
    // Each list has its own stored value and pending flag, so each needs an update of its own.
    for (compat::ui::RibbonControl* list : {startList, endList}) {
        shell::CommandUpdate update;
        update.id = list == startList ? CHistoInvokeView::kStartOrderList : CHistoInvokeView::kEndOrderList;
        pane.UpdateRibbonControl(&update, list->Action());
    }
    EXPECT_EQ(startList->ComboBox()->count(), 129);
    EXPECT_EQ(startList->ComboBox()->currentIndex(), 5);
    EXPECT_EQ(endList->ComboBox()->currentIndex(), 20);
    EXPECT_EQ(pane.Invoker().GetStart(), 5);
    EXPECT_EQ(pane.Invoker().GetEnd(), 20);
    // Looks in the store as well, to show that the kept range is still there.
    EXPECT_EQ(current.values["startorder"], "5");

    // The end list on 5 against start 5: the module raises the end and the view says so.
    pane.SetNoticeShown(false);
    // Moving the index alone sends nothing to the module; the ribbon command below does.
    endList->ComboBox()->setCurrentIndex(5);
    pane.OnRibbonCommand(CHistoInvokeView::kEndOrderList, endList->Action());
    EXPECT_EQ(pane.Invoker().GetEnd(), 6);
    // The list was left on 5, so 6 shows that the view moved it to the module's value.
    EXPECT_EQ(endList->ComboBox()->currentIndex(), 6);
    // The text is kept even with the message box turned off.
    EXPECT_EQ(pane.LastNotice(), QStringLiteral("结束次数必须大于开始次数!"));
}

} // namespace
