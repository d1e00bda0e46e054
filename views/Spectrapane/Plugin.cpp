// Spectrapane: the FFT view plug-in. Its main view splits into the pane that hosts the FFT display module
// (three quarters of the width) and a blank control pane; the export hands the host its descriptor.
#include "compat/resource/Resource.h"
#include "views/Spectrapane/SpectraInvokeView.h"
#include "views/host/MainView.h"
#include "views/host/PluginApp.h"

namespace spectrapane {

namespace {

// The view's ribbon tab. It lives in the code rather than in a resource table: the plug-in exports
// GetInterface only, and a resource table is found through an export of its own.
const wchar_t kRibbon[] = LR"(<?xml version="1.0" encoding="utf-16"?>
<Settings CompactMode="1">
  <CommandBars>
    <CommandBars>
      <CommandBar Class="CXTPRibbonBar">
        <Tabs>
          <Tab Caption="FFT视图" Id="1">
            <Groups>
              <Group Caption="模式切换" Id="30001">
                <Controls>
                  <Control Class="CXTPControlButton" Id="7001" Caption="开始" TooltipText="开始" Icon="0"/>
                  <Control Class="CXTPControlButton" Id="7002" Caption="停止" TooltipText="结束" Icon="1"/>
                </Controls>
              </Group>
              <Group Caption="分屏" Id="30002">
                <Controls>
                  <Control Class="CXTPControlButton" Id="7101" Caption="单屏" TooltipText="单屏"/>
                  <Control Class="CXTPControlButton" Id="7102" Caption="双屏" TooltipText="双屏"/>
                  <Control Class="CXTPControlButton" Id="7103" Caption="四分屏" TooltipText="四分屏"/>
                </Controls>
              </Group>
              <Group Caption="FFT点数" Id="30003">
                <Controls>
                  <Control Class="CXTPControlButton" Id="7201" Caption="20K" TooltipText="20K"/>
                  <Control Class="CXTPControlButton" Id="7202" Caption="200K" TooltipText="200K"/>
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

class CSpectraMainView final : public views::MainView<IQwDisplay> {
public:
    CSpectraMainView()
        : MainView(views::ViewShape{CSpectraInvokeView::kViewName,
                                    [] { return new CSpectraInvokeView; },
                                    {},
                                    views::ThreeQuartersWidth})
    {
    }

protected:
    ~CSpectraMainView() override
    {
        // The device holds this object as a display and the pane's subscriptions call into the pane:
        // both end before either goes.
        if (auto* pane = dynamic_cast<CSpectraInvokeView*>(Frame().Pane()))
            pane->LeaveDevice(static_cast<IAnalysis*>(this));
    }
};

views::PluginApp& App()
{
    static auto* app = new views::PluginApp({.name = CSpectraInvokeView::kViewName,
                                             .kind = 1,
                                             .ribbon = kRibbon,
                                             .picture = "skin/toolbar/QW41QW44Numeric.png",
                                             .create = views::CreateView<CSpectraMainView, IAnalysis>,
                                             .toolbar = views::ToolbarOf<App>},
                                            compat::CurrentModule());
    return *app;
}

} // namespace spectrapane

extern "C" ORVIX_EXPORT int GetInterface(const wchar_t*, ViewPluginDesc* desc)
{
    return spectrapane::App().FillDesc(desc);
}
