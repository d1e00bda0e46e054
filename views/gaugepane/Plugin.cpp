// Gaugepane: the standby-power view plug-in (IEC 62301), and its appliance-efficiency variant. One library
// serves both view strings; the mode chosen at creation changes only names and texts.
#include "compat/resource/Resource.h"
#include "views/gaugepane/GaugepaneView.h"
#include "views/host/PluginApp.h"

#include <cwchar>

namespace gaugepane {

namespace {

// The view's ribbon tab. It lives in the code rather than in a resource table: the plug-in exports
// GetInterface only, and a resource table is found through an export of its own.
const wchar_t kRibbon[] = LR"(<?xml version="1.0" encoding="utf-16"?>
<Settings CompactMode="1">
  <CommandBars>
    <CommandBars>
      <CommandBar Class="CXTPRibbonBar">
        <Tabs>
          <Tab Caption="IEC62301待机功耗测试" Id="3">
            <Groups>
              <Group Caption="配置选项" Id="1">
                <Controls>
                  <Control Class="CXTPControlButton" Id="6001" Caption="测试配置" TooltipText="测试配置" Icon="0"/>
                </Controls>
              </Group>
              <Group Caption="功耗测试" Id="2">
                <Controls>
                  <Control Class="CXTPControlButton" Id="6002" Caption="开始" TooltipText="开始测试" Icon="1"/>
                  <Control Class="CXTPControlButton" Id="6003" Caption="停止" TooltipText="停止测试" Icon="2"/>
                </Controls>
              </Group>
              <Group Caption="报表选项" Id="3">
                <Controls>
                  <Control Class="CXTPControlButton" Id="6004" Caption="报表" TooltipText="电源稳定性测试和功耗测试后方可导出报表" Icon="3"/>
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

IView* CreateGaugepaneView(int mode)
{
    try {
        return static_cast<IAnalysis*>(new CQwGaugepane(mode));
    } catch (...) {
        return nullptr;
    }
}

IView* CreateStandbyPowerView()
{
    return CreateGaugepaneView(0);
}
IView* CreateApplianceEfficiencyView()
{
    return CreateGaugepaneView(1);
}

views::PluginApp& App();

views::PluginApp& App()
{
    static auto* app = new views::PluginApp({.name = L"IEC62301待机功耗测量",
                                             .kind = 3,
                                             .ribbon = kRibbon,
                                             .picture = "skin/toolbar/IEC62301.png",
                                             .pictureTime = views::PictureTime::FirstCall,
                                             .create = CreateStandbyPowerView,
                                             .toolbar = views::ToolbarOf<App>},
                                            compat::CurrentModule());
    return *app;
}

} // namespace

} // namespace gaugepane

// Fills the descriptor for "待机功耗测试视图" or "电器能效视图"; for another view string the name and the
// create function stay as the host left them (the rest is written, and the answer is 1 all the same).
extern "C" ORVIX_EXPORT int GetInterface(const wchar_t* view, ViewPluginDesc* desc)
{
    if (!desc)
        return 0;
    const ViewPluginDesc given = *desc;
    gaugepane::App().FillDesc(desc);
    desc->name = given.name;
    desc->create = given.create;
    if (view && std::wcscmp(view, L"待机功耗测试视图") == 0) {
        desc->name = L"IEC62301待机功耗测量";
        desc->create = gaugepane::CreateStandbyPowerView;
    } else if (view && std::wcscmp(view, L"电器能效视图") == 0) {
        desc->name = L"电器能效测量";
        desc->create = gaugepane::CreateApplianceEfficiencyView;
    }
    return 1;
}
