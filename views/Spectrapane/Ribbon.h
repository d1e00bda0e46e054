#pragma once

namespace spectrapane {

// The view's ribbon tab. It lives in the code rather than in a resource table: the plug-in exports
// GetInterface only, and a resource table is found through an export of its own. The trigger group
// (10503) is hidden by the view on every update pass.
inline constexpr wchar_t kSpectraRibbon[] = LR"(<?xml version="1.0" encoding="utf-16"?>
<Settings CompactMode="1">
  <CommandBars>
    <CommandBars>
      <CommandBar Class="CXTPRibbonBar">
        <Tabs>
          <Tab Caption="FFT视图" Id="1">
            <Groups>
              <Group Caption="模式切换" Id="30001">
                <Controls>
                  <Control Class="CXTPControlButton" Id="7001" Caption="开始" TooltipText="开始" Icon="0"/>
                  <Control Class="CXTPControlButton" Id="7002" Caption="停止" TooltipText="结束" Icon="1"/>
                </Controls>
              </Group>
              <Group Caption="分屏" Id="30002">
                <Controls>
                  <Control Class="CXTPControlButton" Id="7101" Caption="单屏" TooltipText="单屏"/>
                  <Control Class="CXTPControlButton" Id="7102" Caption="双屏" TooltipText="双屏"/>
                  <Control Class="CXTPControlButton" Id="7103" Caption="四分屏" TooltipText="四分屏"/>
                </Controls>
              </Group>
              <Group Caption="FFT点数" Id="30003">
                <Controls>
                  <Control Class="CXTPControlButton" Id="7201" Caption="20K" TooltipText="20K"/>
                  <Control Class="CXTPControlButton" Id="7202" Caption="200K" TooltipText="200K"/>
                </Controls>
              </Group>
              <Group Caption="格式" Id="30004">
                <Controls>
                  <Control Class="CXTPControlComboBox" Id="127" Caption="窗函数" CommandBarId="127" Width="130"/>
                  <Control Class="CXTPControlComboBox" Id="128" Caption="纵坐标放大" CommandBarId="128" Width="130"/>
                  <Control Class="CXTPControlEdit" Id="129" Caption="起始位置" Width="130"/>
                  <Control Class="CXTPControlEdit" Id="130" Caption="结束位置" Width="130"/>
                  <Control Class="CXTPControlComboBox" Id="133" Caption="波谱显示类型" CommandBarId="133" Width="130"/>
                  <Control Class="CXTPControlComboBox" Id="131" Caption="填充" CommandBarId="131" Width="130"/>
                  <Control Class="CXTPControlComboBox" Id="132" Caption="刻度" CommandBarId="132" Width="130"/>
                  <Control Class="CXTPControlCheckBox" Id="134" Caption="刻度值"/>
                </Controls>
              </Group>
              <Group Caption="触发器" Id="10503">
                <Controls>
                  <Control Class="CXTPControlComboBox" Id="135" Caption="模式" CommandBarId="135" Width="120"/>
                  <Control Class="CXTPControlComboBox" Id="136" Caption="触发源" CommandBarId="136" Width="120"/>
                  <Control Class="CXTPControlComboBox" Id="137" Caption="触发斜率" CommandBarId="137" Width="120"/>
                  <Control Class="CXTPControlEdit" Id="138" Caption="触发电平" Width="120"/>
                </Controls>
              </Group>
            </Groups>
          </Tab>
        </Tabs>
      </CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="127">
        <Items Count="5" Item0="矩形窗" Item1="汉宁窗" Item2="海明窗" Item3="布莱克曼窗" Item4="平顶窗"/>
      </CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="128"><Items Count="2" Item0="常规" Item1="指数"/></CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="133"><Items Count="2" Item0="曲线图" Item1="棒状图"/></CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="131"><Items Count="2" Item0="线" Item1="点"/></CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="132"><Items Count="3" Item0="网格" Item1="空" Item2="刻度"/></CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="135"><Items Count="2" Item0="自动" Item1="常规"/></CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="136"><Items Count="0"/></CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="137"><Items Count="3" Item0="上升" Item1="下降" Item2="上升&amp;下降"/></CommandBar>
    </CommandBars>
  </CommandBars>
</Settings>
)";

} // namespace spectrapane
