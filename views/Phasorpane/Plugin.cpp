// Phasorpane: the vector view plug-in. Its main view splits into the pane that hosts the vector display
// module (three quarters of the width) and the control pane; the export hands the host its descriptor.
#include "compat/resource/Resource.h"
#include "views/Phasorpane/VectorCtrlView.h"
#include "views/Phasorpane/VectorInvokeView.h"
#include "views/host/LiveMainView.h"
#include "views/host/PluginApp.h"

namespace phasorpane {

using CVectorMainView = views::LiveMainView<IQwDisplay, CVectorInvokeView, VectorCtrlView>;

views::PluginApp& App()
{
    static auto* app = new views::PluginApp({.name = CVectorInvokeView::kViewName,
                                             .kind = 1,
                                             .resources = orvix_resource_table(),
                                             .layoutId = 3002,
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
