#include "views/Tracepane/WaveformRibbon.h"

#include "views/host/PluginApp.h"

namespace tracepane {
namespace {

// The view's ribbon tab. The trigger group stays hidden (the update pass hides it), so its controls are
// there for their commands only; 线 and 点 are a radio pair of which the update pass ticks one, and the
// trigger level's spin buttons step it by the codes the view handles. The colour gallery
// stands beside 默认颜色; the init callback fills it.
const wchar_t kLayout[] = LR"(<?xml version="1.0" encoding="utf-16"?>
<Settings CompactMode="1">
  <CommandBars>
    <CommandBars>
      <CommandBar Class="CXTPRibbonBar">
        <Tabs>
          <Tab Caption="波形视图" Id="4">
            <Groups>
              <Group Caption="模式切换" Id="10502">
                <Controls>
                  <Control Class="CXTPControlButton" Id="7001" Caption="开始" TooltipText="开始读取波形" Icon="0"/>
                  <Control Class="CXTPControlButton" Id="7002" Caption="停止" TooltipText="停止读取波形" Icon="1"/>
                </Controls>
              </Group>
              <Group Caption="显示设置" Id="10501">
                <Controls>
                  <Control Class="CXTPControlCheckBox" Id="212" Caption="自动时间窗口" TooltipText="自动把仪器的时间窗口设置为波形图的可视时间窗口，启用此功能后不能使用自动时间范围与在线连续显示。"/>
                  <Control Class="CXTPControlCheckBox" Id="200" Caption="自动幅度范围"/>
                  <Control Class="CXTPControlCheckBox" Id="209" Caption="自动时间范围"/>
                  <Control Class="CXTPControlButton" Id="208" Caption="默认颜色"/>
                  <Control Class="CXTPControlGallery" Id="106" Caption="颜色"/>
                  <Control Class="CXTPControlCheckBox" Id="201" Caption="显示标签"/>
                  <Control Class="CXTPControlCheckBox" Id="202" Caption="显示网格"/>
                  <Control Class="CXTPControlLabel" Id="210" Caption="填充:"/>
                  <Control Class="CXTPControlRadioButton" Id="203" Caption="线"/>
                  <Control Class="CXTPControlRadioButton" Id="204" Caption="点"/>
                  <Control Class="CXTPControlLabel" Id="211" Caption="分屏设置:"/>
                  <Control Class="CXTPControlComboBox" Id="206" TooltipText="分屏设置" CommandBarId="8" Width="90"/>
                  <Control Class="CXTPControlButton" Id="207" Caption="自动分配屏"/>
                </Controls>
              </Group>
              <Group Caption="触发设置" Id="10503">
                <Controls>
                  <Control Class="CXTPControlComboBox" Id="300" Caption="模式:" CommandBarId="9" Width="90"/>
                  <Control Class="CXTPControlComboBox" Id="301" Caption="触发源:" Width="90"/>
                  <Control Class="CXTPControlComboBox" Id="302" Caption="触发斜率:" CommandBarId="10" Width="90"/>
                  <Control Class="CXTPControlEdit" Id="303" Caption="触发电平(%):" ShowSpinButtons="1" Width="90"/>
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
        <Items Count="2" Item0="自动" Item1="常规"/>
      </CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="10">
        <Items Count="3" Item0="上升" Item1="下降" Item2="上升/下降"/>
      </CommandBar>
    </CommandBars>
  </CommandBars>
</Settings>
)";

} // namespace

const wchar_t* RibbonLayout()
{
    return kLayout;
}

void InitRibbon(IToolbarInitParam* param)
{
    views::FillColorGalleries(param, {kColourGallery});
}

} // namespace tracepane
