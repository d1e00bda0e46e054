// The library's export and the two callbacks of its descriptor.
#include "compat/resource/Resource.h"
#include "views/PMValuelist/MainView.h"
#include "views/host/PluginApp.h"

namespace {

// The view's ribbon tab: one tab, two groups of buttons; the icons are the pictures of the strip.
const wchar_t kRibbon[] = LR"(<?xml version="1.0" encoding="utf-16"?>
<Settings CompactMode="1">
  <CommandBars>
    <CommandBars>
      <CommandBar Class="CXTPRibbonBar">
        <Tabs>
          <Tab Caption="数值列表视图" Id="1">
            <Groups>
              <Group Caption="存储选项" Id="30004">
                <Controls>
                  <Control Class="CXTPControlButton" Id="7001" Caption="存储设置" TooltipText="开始存储前设置存储" Icon="2"/>
                </Controls>
              </Group>
              <Group Caption="操作选项" Id="30005">
                <Controls>
                  <Control Class="CXTPControlButton" Id="7002" Caption="开始" TooltipText="开始存储" Icon="0"/>
                  <Control Class="CXTPControlButton" Id="7003" Caption="停止" TooltipText="停止存储" Icon="1"/>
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

// The icon and the ribbon picture as the files hold them, the picture made at the first toolbar call.
views::PluginApp& App()
{
    static auto* app = new views::PluginApp({.name = L"数值列表视图",
                                             .kind = 2,
                                             .iconFile = "skin/icons/PMValuelist.png",
                                             .ribbon = kRibbon,
                                             .picture = "skin/toolbar/QW41QW44Numeric.png",
                                             .pictureTime = views::PictureTime::FirstCall,
                                             .pictureAsFile = true,
                                             .create = views::CreateView<pmview::CMainView, IAnalysis>,
                                             .toolbar = views::ToolbarOf<App>},
                                            compat::CurrentModule());
    return *app;
}

} // namespace

extern "C" ORVIX_EXPORT int GetInterface(const wchar_t*, ViewPluginDesc* desc)
{
    return App().FillDesc(desc);
}
