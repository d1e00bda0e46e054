// Periodpane: the cycle-by-cycle view plug-in. Its main view splits into the pane that hosts the cycle
// display module (the view's width less 200 pixels) and the control pane; the export hands the host its
// descriptor.
#include "compat/resource/Resource.h"
#include "views/Periodpane/CycMeasCtrlView.h"
#include "views/Periodpane/CycMeasImple.h"
#include "views/host/LiveMainView.h"
#include "views/host/PluginApp.h"

namespace periodpane {

using CCycMeasView = views::LiveMainView<IQwDisplay, CycMeasImple, CycMeasCtrlView, views::WidthLess200>;

views::PluginApp& App()
{
    static auto* app = new views::PluginApp({.name = CycMeasImple::kViewName,
                                             .kind = 1,
                                             .resources = orvix_resource_table(),
                                             .layoutId = 3000,
                                             .picture = "skin/toolbar/QW41QW44Numeric.png",
                                             .create = views::CreateView<CCycMeasView, IAnalysis>,
                                             .toolbar = views::ToolbarOf<App>},
                                            compat::CurrentModule());
    return *app;
}

} // namespace periodpane

extern "C" ORVIX_EXPORT int GetInterface(const wchar_t*, ViewPluginDesc* desc)
{
    return periodpane::App().FillDesc(desc);
}
