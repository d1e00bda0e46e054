// Columnpane: the power meters' harmonic bar-graph view plug-in. Its front view splits into the chart pane
// (three quarters of the width) and the control pane; the export hands the host its descriptor.
#include "compat/resource/Resource.h"
#include "views/Columnpane/BarGraphCtrl.h"
#include "views/Columnpane/BarGraphView.h"
#include "views/host/FrontView.h"
#include "views/host/PluginApp.h"

namespace columnpane {
namespace {

const wchar_t kRibbon[] = LR"(<?xml version="1.0" encoding="utf-16"?>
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
            </Groups>
          </Tab>
        </Tabs>
      </CommandBar>
    </CommandBars>
  </CommandBars>
</Settings>
)";

class ColumnpaneInterface final : public views::FrontView {
public:
    ColumnpaneInterface()
        : FrontView(views::ViewShape{
              ColumnpaneImpl::kViewName, [] { return new ColumnpaneImpl; },
              [](views::LivePane* pane) { return new BarGraphCtrl(static_cast<ColumnpaneImpl*>(pane)); },
              views::ThreeQuartersWidth})
    {
    }

protected:
    ~ColumnpaneInterface() override
    {
        if (auto* pane = dynamic_cast<ColumnpaneImpl*>(Frame().Pane()))
            pane->LeaveDevice();
    }
};

views::PluginApp& App()
{
    static auto* app = new views::PluginApp({.name = ColumnpaneImpl::kViewName,
                                             .kind = 2,
                                             .ribbon = kRibbon,
                                             .picture = "skin/toolbar/QW41QW44Numeric.png",
                                             .create = views::CreateView<ColumnpaneInterface, IView>,
                                             .toolbar = views::ToolbarOf<App>},
                                            compat::CurrentModule());
    return *app;
}

} // namespace
} // namespace columnpane

extern "C" ORVIX_EXPORT int GetInterface(const wchar_t*, ViewPluginDesc* desc)
{
    return columnpane::App().FillDesc(desc);
}
