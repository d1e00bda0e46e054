// Driftline: the trend view plug-in. Its main view splits into the pane of the trend charts (three
// quarters of the width) and the control pane; the export hands the host its descriptor.
#include "compat/resource/Resource.h"
#include "views/Driftline/MainView.h"
#include "views/host/PluginApp.h"

namespace driftline {
namespace {

// The view's ribbon tab; the time-base and storage-content lists are there for commands 129 and 7005
// without controls of their own.
const wchar_t kRibbon[] = LR"(<?xml version="1.0" encoding="utf-16"?>
<Settings CompactMode="1">
  <CommandBars>
    <CommandBars>
      <CommandBar Class="CXTPRibbonBar">
        <Tabs>
          <Tab Caption="趋势视图" Id="1">
            <Groups>
              <Group Caption="操作控制" Id="10502">
                <Controls>
                  <Control Class="CXTPControlButton" Id="7001" Caption="开始" TooltipText="开始读取数据" Icon="0"/>
                  <Control Class="CXTPControlButton" Id="7002" Caption="停止" TooltipText="停止读取数据" Icon="1"/>
                </Controls>
              </Group>
              <Group Caption="存储设置" Id="2">
                <Controls>
                  <Control Class="CXTPControlCheckBox" Id="7003" Caption="开启终端存储"/>
                </Controls>
              </Group>
              <Group Caption="格式" Id="10501">
                <Controls>
                  <Control Class="CXTPControlLabel" Id="127" Caption="分屏设置:"/>
                  <Control Class="CXTPControlComboBox" Id="128" TooltipText="分屏" CommandBarId="8" Width="90"/>
                  <Control Class="CXTPControlComboBox" Id="131" Caption="填充" CommandBarId="9" Width="90"/>
                  <Control Class="CXTPControlComboBox" Id="132" Caption="刻度" CommandBarId="10" Width="90"/>
                  <Control Class="CXTPControlCheckBox" Id="130" Caption="显示标签"/>
                  <Control Class="CXTPControlCheckBox" Id="133" Caption="刻度值"/>
                  <Control Class="CXTPControlCheckBox" Id="135" Caption="自动刻度显示"/>
                  <Control Class="CXTPControlCheckBox" Id="136" Caption="自动波形显示"/>
                </Controls>
              </Group>
            </Groups>
          </Tab>
        </Tabs>
      </CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="8">
        <Items Count="4" Item0="一分屏" Item1="二分屏" Item2="三分屏" Item3="四分屏"/>
      </CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="9">
        <Items Count="2" Item0="线" Item1="点"/>
      </CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="10">
        <Items Count="3" Item0="网格" Item1="无" Item2="刻度"/>
      </CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="11">
        <Items Count="7" Item0="1s/div" Item1="5s/div" Item2="10s/div" Item3="20s/div" Item4="50s/div" Item5="500s/div" Item6="1h/div"/>
      </CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="12">
        <Items Count="3" Item0="数值" Item1="波形" Item2="数值+波形"/>
      </CommandBar>
    </CommandBars>
  </CommandBars>
</Settings>
)";

} // namespace

views::PluginApp& App()
{
    static auto* app = new views::PluginApp({.name = CTrendInvokeView::kViewName,
                                             .kind = 1,
                                             .ribbon = kRibbon,
                                             .picture = "skin/toolbar/QW41QW44Numeric.png",
                                             .create = views::CreateView<CTrendMainView, IAnalysis>,
                                             .toolbar = views::ToolbarOf<App>},
                                            compat::CurrentModule());
    return *app;
}

} // namespace driftline

extern "C" ORVIX_EXPORT int GetInterface(const wchar_t*, ViewPluginDesc* desc)
{
    return driftline::App().FillDesc(desc);
}
