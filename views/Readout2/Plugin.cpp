// Readout2: the QW750 numeric view plug-in. Its main view splits into the tables (five sixths of the
// width) and the item tree; the export hands the host its descriptor.
#include "compat/resource/Resource.h"
#include "views/Readout2/MainView.h"
#include "views/host/PluginApp.h"

namespace readout2 {

views::PluginApp& App()
{
    static auto* app = new views::PluginApp({.name = COrvixNumericView::kViewName,
                                             .kind = 5,
                                             .resources = orvix_resource_table(),
                                             .layoutId = 2001,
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
