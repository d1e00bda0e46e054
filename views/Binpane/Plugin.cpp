// Binpane: the histogram view plug-in. Its main view splits into the pane that hosts the histogram display
// module (three quarters of the width) and the control pane; the export hands the host its descriptor.
#include "compat/resource/Resource.h"
#include "views/Binpane/HistogramCtrlView.h"
#include "views/Binpane/HistoInvokeView.h"
#include "views/host/LiveMainView.h"
#include "views/host/PluginApp.h"

namespace binpane {

using CHistogramMainView = views::LiveMainView<IQwDisplay, CHistoInvokeView, HistogramCtrlView>;

views::PluginApp& App()
{
    static auto* app = new views::PluginApp({.name = CHistoInvokeView::kViewName,
                                             .kind = 1,
                                             .resources = orvix_resource_table(),
                                             .layoutId = 4003,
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
