// Readout2: the QW750 numeric view plug-in. Its main view splits into the tables (five sixths of the
// width) and the item tree; the export hands the host its descriptor.
#include "compat/resource/Resource.h"
#include "views/Readout2/MainView.h"
#include "views/host/PluginApp.h"

namespace readout2 {

namespace {

// The view's ribbon tab. It lives in the code rather than in a resource table: the plug-in exports
// GetInterface only, and a resource table is found through an export of its own.
const wchar_t kRibbon[] = LR"(<?xml version="1.0" encoding="utf-16"?>
<Settings CompactMode="1">
  <CommandBars>
    <CommandBars>
      <CommandBar Class="CXTPRibbonBar">
        <Tabs>
          <Tab Caption="数值视图" Id="3">
            <Groups>
              <Group Caption="操作控制" Id="1">
                <Controls>
                  <Control Class="CXTPControlButton" Id="7001" Caption="开始" TooltipText="开始存储" Icon="0"/>
                  <Control Class="CXTPControlButton" Id="7002" Caption="停止" TooltipText="停止存储" Icon="1"/>
                </Controls>
              </Group>
              <Group Caption="存储设置" Id="2">
                <Controls>
                  <Control Class="CXTPControlCheckBox" Id="127" Caption="开启终端存储"/>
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

views::PluginApp& App()
{
    static auto* app = new views::PluginApp({.name = COrvixNumericView::kViewName,
                                             .kind = 5,
                                             .ribbon = kRibbon,
                                             .picture = "skin/toolbar/QW41QW44Numeric.png",
                                             .create = views::CreateView<CNumericMainView, IAnalysis>,
                                             .toolbar = views::ToolbarOf<App>},
                                            compat::CurrentModule());
    return *app;
}

} // namespace readout2

extern "C" ORVIX_EXPORT int GetInterface(const wchar_t*, ViewPluginDesc* desc)
{
    return readout2::App().FillDesc(desc);
}
