// PMTabulon.so: the export and the two callbacks of the power-meter numeric report's descriptor.
#include "compat/resource/Resource.h"
#include "views/PMTabulon/PMTabulonView.h"
#include "views/host/PluginApp.h"

namespace {

// The ribbon tab; the icons index the picture strip skin/toolbar/numeric.png.
const wchar_t kRibbon[] = LR"(<?xml version="1.0" encoding="utf-16"?>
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
                  <Control Class="CXTPControlButton" Id="201" Caption="数值列表" TooltipText="显示数值报表" Icon="0"/>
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
                  <Control Class="CXTPControlComboBox" Id="601" Caption="分屏" TooltipText="分屏设置" Width="140" BeginGroup="1" CommandBarId="16777225"/>
                  <Control Class="CXTPControlComboBox" Id="602" Caption="每格时间" TooltipText="每格时间设置" Width="140" CommandBarId="16777226"/>
                  <Control Class="CXTPControlComboBox" Id="608" Caption="标记类型" TooltipText="设置标记类型" Width="140" CommandBarId="16777229"/>
                  <Control Class="CXTPControlComboBox" Id="603" Caption="填充" TooltipText="填充设置" Width="100" BeginGroup="1" CommandBarId="16777227"/>
                  <Control Class="CXTPControlComboBox" Id="604" Caption="刻度" TooltipText="刻度设置" Width="100" CommandBarId="16777228"/>
                  <Control Class="CXTPControlCheckBox" Id="605" Caption="显示标签" TooltipText="显示标签" Width="100" BeginGroup="1"/>
                  <Control Class="CXTPControlCheckBox" Id="606" Caption="刻度值" TooltipText="刻度值设置" Width="100"/>
                  <Control Class="CXTPControlCheckBox" Id="607" Caption="自动刻度模式" TooltipText="刻度模式设置" Width="100" BeginGroup="1"/>
                  <Control Class="CXTPControlButton" Id="710" Caption="视图配置" TooltipText="配置趋势图" Width="100"/>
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
      <CommandBar Class="CXTPControlComboBoxList" BarID="16777229"><Items><Item Caption="单通道标记"/><Item Caption="多通道标记"/></Items></CommandBar>
    </CommandBars>
  </CommandBars>
</Settings>
)";

views::PluginApp& App()
{
    static auto* app = new views::PluginApp(
        views::ReportPluginSpec({.name = L"数值报表",
                                 .kind = 2,
                                 .ribbon = kRibbon,
                                 .create = views::CreateView<pmtabulon::PMTabulonView, IAnalysis>,
                                 .toolbar = views::ToolbarOf<App>}),
        compat::CurrentModule());
    return *app;
}

} // namespace

extern "C" ORVIX_EXPORT int GetInterface(const wchar_t*, ViewPluginDesc* desc)
{
    return App().FillDesc(desc);
}
