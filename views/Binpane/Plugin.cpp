// Binpane: the histogram view plug-in. Its main view splits into the pane that hosts the histogram display
// module (three quarters of the width) and the control pane; the export hands the host its descriptor.
#include "compat/resource/Resource.h"
#include "views/Binpane/HistogramCtrlView.h"
#include "views/Binpane/HistoInvokeView.h"
#include "views/host/LiveMainView.h"
#include "views/host/PluginApp.h"

namespace binpane {

namespace {

// The view's ribbon tab. It lives in the code rather than in a resource table: the plug-in exports
// GetInterface only, and a resource table is found through an export of its own.
const wchar_t kRibbon[] = LR"(<?xml version="1.0" encoding="utf-16"?>
<Settings CompactMode="1">
  <CommandBars>
    <CommandBars>
      <CommandBar Class="CXTPRibbonBar">
        <Tabs>
          <Tab Caption="柱状视图" Id="1">
            <Groups>
              <Group Caption="模式切换" Id="30001">
                <Controls>
                  <Control Class="CXTPControlButton" Id="7001" Caption="开始" TooltipText="开始" Icon="0"/>
                  <Control Class="CXTPControlButton" Id="7002" Caption="停止" TooltipText="结束" Icon="1"/>
                </Controls>
              </Group>
              <Group Caption="显示配置" Id="30002">
                <Controls>
                  <Control Class="CXTPControlComboBox" Id="100" Caption="开始" TooltipText="选择开始次数" CommandBarId="500" Width="103"/>
                  <Control Class="CXTPControlComboBox" Id="101" Caption="结束" TooltipText="选择结束次数" CommandBarId="501" Width="103"/>
                </Controls>
              </Group>
            </Groups>
          </Tab>
        </Tabs>
      </CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="500">
        <Items Count="0"/>
      </CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="501">
        <Items Count="0"/>
      </CommandBar>
    </CommandBars>
  </CommandBars>
</Settings>
)";

} // namespace

using CHistogramMainView = views::LiveMainView<IQwDisplay, CHistoInvokeView, HistogramCtrlView>;

views::PluginApp& App()
{
    static auto* app = new views::PluginApp({.name = CHistoInvokeView::kViewName,
                                             .kind = 1,
                                             .ribbon = kRibbon,
                                             .picture = "skin/toolbar/QW41QW44Numeric.png",
                                             .create = views::CreateView<CHistogramMainView, IAnalysis>,
                                             .toolbar = views::ToolbarOf<App>},
                                            compat::CurrentModule());
    return *app;
}

} // namespace binpane

extern "C" ORVIX_EXPORT int GetInterface(const wchar_t*, ViewPluginDesc* desc)
{
    return binpane::App().FillDesc(desc);
}
