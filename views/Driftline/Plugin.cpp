// Driftline: the trend view plug-in. Its main view splits into the pane of the trend charts (three
// quarters of the width) and the control pane; the export hands the host its descriptor.
#include "compat/resource/Resource.h"
#include "views/Driftline/MainView.h"
#include "views/host/PluginApp.h"

namespace driftline {

// The view's ribbon tab (res/Ribbon.xml); the time-base and storage-content lists are there for commands 129
// and 7005 without controls of their own.
views::PluginApp& App()
{
    static auto* app = new views::PluginApp({.name = CTrendInvokeView::kViewName,
                                             .kind = 1,
                                             .resources = orvix_resource_table(),
                                             .layoutId = 5004,
                                             .picture = "skin/toolbar/QW41QW44Numeric.png",
                                             .create = views::CreateView<CTrendMainView, IAnalysis>,
                                             .toolbar = views::ToolbarOf<App>},
                                            compat::CurrentModule());
    return *app;
}

} // namespace driftline

extern "C" ORVIX_EXPORT int GetInterface(const wchar_t*, ViewPluginDesc* desc)
{
    return driftline::App().FillDesc(desc);
}
