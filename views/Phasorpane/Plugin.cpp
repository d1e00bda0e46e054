// Phasorpane: the vector view plug-in. Its main view splits into the pane that hosts the vector display
// module (three quarters of the width) and the control pane; the export hands the host its descriptor.
#include "compat/resource/Resource.h"
#include "views/Phasorpane/VectorCtrlView.h"
#include "views/Phasorpane/VectorInvokeView.h"
#include "views/host/LiveMainView.h"
#include "views/host/PluginApp.h"

namespace phasorpane {

namespace {

// The view's ribbon tab. It lives in the code rather than in a resource table: the plug-in exports
// GetInterface only, and a resource table is found through an export of its own.
const wchar_t kRibbon[] = LR"(<?xml version="1.0" encoding="utf-16"?>
<Settings CompactMode="1">
  <CommandBars>
    <CommandBars>
      <CommandBar Class="CXTPRibbonBar">
        <Tabs>
          <Tab Caption="向量视图" Id="1">
            <Groups>
              <Group Caption="模式切换" Id="30001">
                <Controls>
                  <Control Class="CXTPControlButton" Id="7001" Caption="开始" TooltipText="开始读取数据" Icon="0"/>
                  <Control Class="CXTPControlButton" Id="7002" Caption="停止" TooltipText="停止读取数据" Icon="1"/>
                </Controls>
              </Group>
              <Group Caption="格式" Id="30002">
                <Controls>
                  <Control Class="CXTPControlComboBox" Id="123" Caption="向量数值" CommandBarId="8" Width="110"/>
                </Controls>
              </Group>
            </Groups>
          </Tab>
        </Tabs>
      </CommandBar>
      <CommandBar Class="CXTPControlComboBoxList" BarID="8">
        <Items Count="2" Item0="关" Item1="开"/>
      </CommandBar>
    </CommandBars>
  </CommandBars>
</Settings>
)";

} // namespace

using CVectorMainView = views::LiveMainView<IQwDisplay, CVectorInvokeView, VectorCtrlView>;

views::PluginApp& App()
{
    static auto* app = new views::PluginApp({.name = CVectorInvokeView::kViewName,
                                             .kind = 1,
                                             .ribbon = kRibbon,
                                             .picture = "skin/toolbar/QW41QW44Numeric.png",
                                             .create = views::CreateView<CVectorMainView, IAnalysis>,
                                             .toolbar = views::ToolbarOf<App>},
                                            compat::CurrentModule());
    return *app;
}

} // namespace phasorpane

extern "C" ORVIX_EXPORT int GetInterface(const wchar_t*, ViewPluginDesc* desc)
{
    return phasorpane::App().FillDesc(desc);
}
