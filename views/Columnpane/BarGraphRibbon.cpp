#include "views/Columnpane/BarGraphRibbon.h"

#include "views/host/PluginApp.h"

namespace columnpane {
namespace {

// The strips' colour galleries sit in a group of their own after the display settings; a colour picked
// in gallery k becomes strip k's colour, as a pick in the control pane's colour cell does.
const wchar_t kLayout[] = LR"(<?xml version="1.0" encoding="utf-16"?>
<Settings CompactMode="1">
  <CommandBars>
    <CommandBars>
      <CommandBar Class="CXTPRibbonBar">
        <Tabs>
          <Tab Caption="柱状视图" Id="3">
            <Groups>
              <Group Caption="控制" Id="10300">
                <Controls>
                  <Control Class="CXTPControlButton" Id="7001" Caption="开始" TooltipText="开始周期测量" Icon="0"/>
                  <Control Class="CXTPControlButton" Id="7002" Caption="停止" TooltipText="停止周期测量" Icon="1"/>
                </Controls>
              </Group>
              <Group Caption="显示配置" Id="10000">
                <Controls>
                  <Control Class="CXTPControlComboBox" Id="100" Caption="开始" TooltipText="选择开始次数" Width="103"/>
                  <Control Class="CXTPControlComboBox" Id="101" Caption="结束" TooltipText="选择结束次数" Width="103"/>
                  <Control Class="CXTPControlCheckBox" Id="203" Caption="自适应高度" TooltipText="是否显示测试项"/>
                </Controls>
              </Group>
              <Group Caption="颜色" Id="10001">
                <Controls>
                  <Control Class="CXTPControlGallery" Id="900" Caption="颜色1" TooltipText="谐波柱状图1的颜色"/>
                  <Control Class="CXTPControlGallery" Id="901" Caption="颜色2" TooltipText="谐波柱状图2的颜色"/>
                  <Control Class="CXTPControlGallery" Id="902" Caption="颜色3" TooltipText="谐波柱状图3的颜色"/>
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

} // namespace

const wchar_t* RibbonLayout()
{
    return kLayout;
}

void InitRibbon(IToolbarInitParam* param)
{
    views::FillColorGalleries(param, {kFirstGallery, kFirstGallery + 1, kFirstGallery + 2});
}

} // namespace columnpane
