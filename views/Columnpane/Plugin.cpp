// Columnpane: the power meters' harmonic bar-graph view plug-in. Its front view splits into the chart pane
// (three quarters of the width) and the control pane; the export hands the host its descriptor.
#include "compat/resource/Resource.h"
#include "views/Columnpane/BarGraphCtrl.h"
#include "views/Columnpane/BarGraphRibbon.h"
#include "views/Columnpane/BarGraphView.h"
#include "views/host/FrontView.h"
#include "views/host/PluginApp.h"

namespace columnpane {
namespace {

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
                                             .resources = orvix_resource_table(),
                                             .layoutId = kLayoutId,
                                             .picture = "skin/toolbar/QW41QW44Numeric.png",
                                             .ribbonInit = InitRibbon,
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
