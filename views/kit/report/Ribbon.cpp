/*
 * Holds the markup of one ribbon tab as a single wide string: a tab with seven groups of controls,
 * then four lists of drop-down entries. A button's Id is the number TabulonView::OnCommand
 * receives as its id, and a group's Id is the one OnUpdate passes to ShowGroup, so an id changed
 * here must be changed there too. The two kinds of id are separate sets: group 4 holds the
 * commands 401 to 403. The lists stand beside the ribbon bar and are tied to the combo boxes by
 * number, not by their place in the text.
 */
#include "views/kit/report/Ribbon.h"

namespace tabulon {

// The extern gives this const array external linkage, which a const at namespace scope lacks by
// default, so other files can link to it. In the raw literal quotes and line breaks count as they
// stand, and the text ends at the first closing parenthesis directly followed by a quote, so no
// caption may contain that pair. A combo box takes its entries from the list whose BarID equals
// its CommandBarId: control 601 names 16777225, the list of four entries, and 603 names 16777227,
// the list of two. Group 6 starts hidden and appears when OnUpdate shows it in display mode 1.
extern const wchar_t kTabulonRibbon[] = LR"(<?xml version="1.0" encoding="utf-16"?>
<Settings CompactMode="1">
  <CommandBars>
    <CommandBars>
      <CommandBar Class="CXTPRibbonBar">
        <Tabs>
          <Tab Caption="离线文件分析" Id="4">
            <Groups>
              <Group Caption="工具" Id="1">
                <Controls>
                  <Control Class="CXTPControlButton" Id="101" Caption="加载数据" TooltipText="显示数值报表" Icon="2"/>
                </Controls>
              </Group>
              <Group Caption="视图" Id="2">
                <Controls>
                  <Control Class="CXTPControlButton" Id="201" Caption="数值列表" TooltipText="显示数值列表" Icon="0"/>
                  <Control Class="CXTPControlButton" Id="202" Caption="趋势图" TooltipText="显示趋势图" Icon="1"/>
                </Controls>
              </Group>
              <Group Caption="数据分析" Id="3">
                <Controls>
                  <Control Class="CXTPControlButton" Id="301" Caption="开始分析" TooltipText="开始分析数据" Icon="12"/>
                  <Control Class="CXTPControlButton" Id="302" Caption="开始分析" TooltipText="显示趋势内容" Icon="13"/>
                </Controls>
              </Group>
              <Group Caption="条件过滤" Id="4">
                <Controls>
                  <Control Class="CXTPControlButton" Id="401" Caption="高亮异常" TooltipText="高亮异常数据帧" Icon="8"/>
                  <Control Class="CXTPControlButton" Id="402" Caption="显示异常" TooltipText="只显示异常数据帧" Icon="9"/>
                  <Control Class="CXTPControlButton" Id="403" Caption="显示正常" TooltipText="只显示正常数据帧" Icon="10"/>
                </Controls>
              </Group>
              <Group Caption="导出" Id="5">
                <Controls>
                  <Control Class="CXTPControlButton" Id="501" Caption="报表" TooltipText="生成Excel报表" Icon="11"/>
                </Controls>
              </Group>
              <Group Caption="显示格式" Id="6" Visible="0">
                <Controls>
                  <Control Class="CXTPControlLabel" Id="127" Caption="分屏设置:" BeginGroup="1"/>
                  <Control Class="CXTPControlComboBox" Id="601" TooltipText="分屏设置" Width="90" CommandBarId="16777225"/>
                  <Control Class="CXTPControlComboBox" Id="603" Caption="填充" TooltipText="填充设置" Width="100" BeginGroup="1" CommandBarId="16777227"/>
                  <Control Class="CXTPControlComboBox" Id="604" Caption="刻度" TooltipText="刻度设置" Width="100" CommandBarId="16777228"/>
                  <Control Class="CXTPControlCheckBox" Id="605" Caption="显示标签" TooltipText="显示标签" Width="100" BeginGroup="1"/>
                  <Control Class="CXTPControlCheckBox" Id="606" Caption="刻度值" TooltipText="刻度值设置" Width="100"/>
                  <Control Class="CXTPControlCheckBox" Id="607" Caption="自动刻度模式" TooltipText="刻度模式设置" Width="100" BeginGroup="1"/>
                  <Control Class="CXTPControlButton" Id="609" Caption="清空趋势" TooltipText="清除趋势内容" Width="100" BeginGroup="1" Icon="3"/>
                </Controls>
              </Group>
              <Group Caption="导出" Id="7">
                <Controls>
                  <Control Class="CXTPControlButton" Id="701" Caption="报表" TooltipText="生成Word报表" Icon="14"/>
                </Controls>
              </Group>
            </Groups>
          </Tab>
        </Tabs>
      </CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="16777225"><Items><Item Caption="一分屏"/><Item Caption="二分屏"/><Item Caption="三分屏"/><Item Caption="四分屏"/></Items></CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="16777226"><Items><Item Caption="1s/div"/><Item Caption="5s/div"/><Item Caption="10s/div"/><Item Caption="20s/div"/><Item Caption="50s/div"/><Item Caption="500s/div"/><Item Caption="1day/div"/></Items></CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="16777227"><Items><Item Caption="线"/><Item Caption="点"/></Items></CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="16777228"><Items><Item Caption="网格"/><Item Caption="无"/><Item Caption="刻度"/></Items></CommandBar>
    </CommandBars>
  </CommandBars>
</Settings>
)";

} // namespace tabulon
