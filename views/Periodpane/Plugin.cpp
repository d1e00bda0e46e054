// Periodpane: the cycle-by-cycle view plug-in. Its main view splits into the pane that hosts the cycle
// display module (the view's width less 200 pixels) and the control pane; the export hands the host its
// descriptor.
#include "compat/resource/Resource.h"
#include "views/Periodpane/CycMeasCtrlView.h"
#include "views/Periodpane/CycMeasImple.h"
#include "views/host/LiveMainView.h"
#include "views/host/PluginApp.h"

namespace periodpane {

namespace {

// The view's ribbon tab. It lives in the code rather than in a resource table: the plug-in exports
// GetInterface only, and a resource table is found through an export of its own.
const wchar_t kRibbon[] = LR"(<?xml version="1.0" encoding="utf-16"?>
<Settings CompactMode="1">
  <CommandBars>
    <CommandBars>
      <CommandBar Class="CXTPRibbonBar">
        <Tabs>
          <Tab Caption="周期波动" Id="3000">
            <Groups>
              <Group Caption="控制" Id="30001">
                <Controls>
                  <Control Class="CXTPControlButton" Id="101" Caption="开始" TooltipText="开始周期测量" Icon="0"/>
                  <Control Class="CXTPControlButton" Id="102" Caption="停止" TooltipText="停止周期测量" Icon="1"/>
                </Controls>
              </Group>
              <Group Caption="测量设置" Id="30002">
                <Controls>
                  <Control Class="CXTPControlComboBox" Id="111" Caption="同步源" CommandBarId="11" Width="110"/>
                  <Control Class="CXTPControlComboBox" Id="112" Caption="同步斜率" CommandBarId="12" Width="110"/>
                  <Control Class="CXTPControlEdit" Id="113" Caption="周期数" Width="110"/>
                  <Control Class="CXTPControlEdit" Id="114" Caption="超时时间" Width="110"/>
                </Controls>
              </Group>
              <Group Caption="项目" Id="30003">
                <Controls>
                  <Control Class="CXTPControlEdit" Id="134" Caption="选择的行" Width="110"/>
                </Controls>
              </Group>
              <Group Caption="显示设置" Id="30004">
                <Controls>
                  <Control Class="CXTPControlComboBox" Id="141" Caption="显示类型" CommandBarId="41" Width="110"/>
                  <Control Class="CXTPControlComboBox" Id="140" Caption="显示数据" CommandBarId="40" Width="110"/>
                  <Control Class="CXTPControlComboBox" Id="151" Caption="趋势" CommandBarId="51" Width="90"/>
                  <Control Class="CXTPControlComboBox" Id="150" Caption="使能" CommandBarId="50" Width="90"/>
                  <Control Class="CXTPControlComboBox" Id="152" Caption="测量功能" CommandBarId="52" Width="90"/>
                  <Control Class="CXTPControlComboBox" Id="153" Caption="测量单元" CommandBarId="53" Width="90"/>
                  <Control Class="CXTPControlComboBox" Id="135" Caption="填充" CommandBarId="35" Width="90"/>
                  <Control Class="CXTPControlComboBox" Id="136" Caption="刻度" CommandBarId="36" Width="90"/>
                  <Control Class="CXTPControlComboBox" Id="137" Caption="刻度值" CommandBarId="37" Width="90"/>
                  <Control Class="CXTPControlComboBox" Id="138" Caption="标签" CommandBarId="38" Width="90"/>
                  <Control Class="CXTPControlComboBox" Id="139" Caption="分屏" CommandBarId="39" Width="90"/>
                </Controls>
              </Group>
            </Groups>
          </Tab>
        </Tabs>
      </CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="11"><Items Count="0"/></CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="12"><Items Count="2" Item0="上升" Item1="下降"/></CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="41"><Items Count="3" Item0="数字" Item1="图形" Item2="数字&amp;图形"/></CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="40"><Items Count="2" Item0="自动" Item1="设置"/></CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="51"><Items Count="7" Item0="T1" Item1="T2" Item2="T3" Item3="T4" Item4="T5" Item5="T6" Item6="T7"/></CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="50"><Items Count="2" Item0="开" Item1="关"/></CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="52"><Items Count="10" Item0="Freq" Item1="U" Item2="I" Item3="P" Item4="Q" Item5="S" Item6="λ" Item7="Speed" Item8="Torque" Item9="Pm"/></CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="53"><Items Count="0"/></CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="35"><Items Count="2" Item0="线" Item1="点"/></CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="36"><Items Count="3" Item0="网格" Item1="空" Item2="刻度"/></CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="37"><Items Count="2" Item0="开" Item1="关"/></CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="38"><Items Count="2" Item0="开" Item1="关"/></CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="39"><Items Count="4" Item0="一分屏" Item1="二分屏" Item2="三分屏" Item3="四分屏"/></CommandBar>
    </CommandBars>
  </CommandBars>
</Settings>
)";

} // namespace

using CCycMeasView = views::LiveMainView<IQwDisplay, CycMeasImple, CycMeasCtrlView, views::WidthLess200>;

views::PluginApp& App()
{
    static auto* app = new views::PluginApp({.name = CycMeasImple::kViewName,
                                             .kind = 1,
                                             .ribbon = kRibbon,
                                             .picture = "skin/toolbar/QW41QW44Numeric.png",
                                             .create = views::CreateView<CCycMeasView, IAnalysis>,
                                             .toolbar = views::ToolbarOf<App>},
                                            compat::CurrentModule());
    return *app;
}

} // namespace periodpane

extern "C" ORVIX_EXPORT int GetInterface(const wchar_t*, ViewPluginDesc* desc)
{
    return periodpane::App().FillDesc(desc);
}
