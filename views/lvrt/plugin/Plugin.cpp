// Sagrider: the ride-through test view plug-in of the QW750 series. The leaf "空载视图" opens the no-load
// test, any other leaf the load test; each view object is a window that hosts its test view, made at the
// window's first non-empty size with the device information and device known then.
#include "views/lvrt/plugin/SagriderImpl.h"

#include "compat/resource/Resource.h"
#include "views/host/PluginApp.h"

#include <cwchar>

namespace lvrt {

namespace {

// The view's ribbon tab. Two groups carry the id 10106 ("区间测量" and "调整查找结果"); the host's
// ribbon gathers the controls of both under the first one.
const wchar_t kRibbon[] = LR"(<?xml version="1.0" encoding="utf-16"?>
<Settings CompactMode="1">
  <CommandBars>
    <CommandBars>
      <CommandBar Class="CXTPRibbonBar">
        <Tabs>
          <Tab Caption="低电压穿越测试" Id="6">
            <Groups>
              <Group Caption="测试配置" Id="10104">
                <Controls>
                  <Control Class="CXTPControlButton" Id="1114" Caption="配置" TooltipText="测试配置" Icon="1"/>
                </Controls>
              </Group>
              <Group Caption="测试控制" Id="10101">
                <Controls>
                  <Control Class="CXTPControlButton" Id="1100" Caption="启动测试" TooltipText="启动测试" Icon="2"/>
                  <Control Class="CXTPControlButton" Id="1102" Caption="停止测试" TooltipText="停止测试" Icon="3"/>
                </Controls>
              </Group>
              <Group Caption="测试状态和报表" Id="10102">
                <Controls>
                  <Control Class="CXTPControlButton" Id="1103" Caption="测试界面" TooltipText="配置测试参数并查看测试过程状态值。" Icon="4"/>
                  <Control Class="CXTPControlButton" Id="1104" Caption="报表" TooltipText="查看和导出报表" Icon="6"/>
                </Controls>
              </Group>
              <Group Caption="区间测量" Id="10106">
                <Controls>
                  <Control Class="CXTPControlButton" Id="1116" Caption="区间测量线居中" TooltipText="区间测量线居中" Icon="7" BeginGroup="1"/>
                  <Control Class="CXTPControlButton" Id="1117" Caption="区间测量" TooltipText="执行区间测量" Icon="8"/>
                </Controls>
              </Group>
              <Group Caption="工具" Id="10105">
                <Controls>
                  <Control Class="CXTPControlButton" Id="1118" Caption="导出原始数据" TooltipText="导出原始电压波形到csv文件。" Icon="10"/>
                  <Control Class="CXTPControlButton" Id="1124" Caption="保存测试文件" TooltipText="保存当前测试文件。" Icon="16"/>
                  <Control Class="CXTPControlButton" Id="1119" Caption="截图" TooltipText="进入截图模式。" Icon="11"/>
                </Controls>
              </Group>
              <Group Caption="调整查找结果" Id="10106">
                <Controls>
                  <Control Class="CXTPControlButton" Id="1120" Caption="电压跌落" TooltipText="调整电压跌落的时间" Icon="12"/>
                  <Control Class="CXTPControlButton" Id="1121" Caption="无功电流响应" TooltipText="调整无功电流注入响应时间" Icon="13"/>
                  <Control Class="CXTPControlButton" Id="1123" Caption="无功电流注入" TooltipText="调整无功电流注入持续时间" Icon="14"/>
                  <Control Class="CXTPControlButton" Id="1122" Caption="有功恢复" TooltipText="调整有功恢复的时间" Icon="15"/>
                </Controls>
              </Group>
              <Group Caption="显示设置" Id="10103" ControlsCentering="1" ShowOptionButton="0" HidePopup="1">
                <Controls>
                  <Control Class="CXTPControlCheckBox" Id="1106" Caption="显示网格" TooltipText="显示网格" Width="80"/>
                  <Control Class="CXTPControlCheckBox" Id="1107" Caption="自动调整Y轴" TooltipText="操作波形时自动调整Y轴显示" Width="100"/>
                  <Control Class="CXTPControlCheckBox" Id="1108" Caption="显示控制列表" TooltipText="显示控制列表" Width="115" BeginGroup="1"/>
                  <Control Class="CXTPControlCheckBox" Id="1115" Caption="显示区间测量线" TooltipText="显示区间测量线" Width="120"/>
                  <Control Class="CXTPControlLabel" Id="1109" Caption="填充:" BeginGroup="1"/>
                  <Control Class="CXTPControlRadioButton" Id="1110" Caption="线"/>
                  <Control Class="CXTPControlRadioButton" Id="1111" Caption="点"/>
                </Controls>
              </Group>
            </Groups>
          </Tab>
        </Tabs>
      </CommandBar>
    </CommandBars>
  </CommandBars>
</Settings>
)";

IView* CreateNoLoad()
{
    return views::CreateView<SagriderImpl<0>, IAnalysis>();
}

IView* CreateLoad()
{
    return views::CreateView<SagriderImpl<1>, IAnalysis>();
}

views::PluginApp& App()
{
    static auto* app = new views::PluginApp({.name = L"低电压穿越测试",
                                             .kind = 8,
                                             .ribbon = kRibbon,
                                             .picture = "skin/toolbar/toolbar_LVRT.png",
                                             .create = CreateLoad,
                                             .toolbar = views::ToolbarOf<App>},
                                            compat::CurrentModule());
    return *app;
}

} // namespace

const wchar_t* RibbonLayout()
{
    return kRibbon;
}

} // namespace lvrt

extern "C" ORVIX_EXPORT int GetInterface(const wchar_t* view, ViewPluginDesc* desc)
{
    if (!lvrt::App().FillDesc(desc))
        return 0;
    // The exact name "空载视图" opens the no-load test; every other leaf the load test.
    if (view && std::wcscmp(view, L"空载视图") == 0)
        desc->create = lvrt::CreateNoLoad;
    return 1;
}
