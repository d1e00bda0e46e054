// Spectrapane: the FFT view plug-in. Its main view splits into the pane that hosts the FFT display module
// (three quarters of the width) and the traces' control pane; the export hands the host its descriptor. The
// ribbon tab is HTML resource 1003 (res/Ribbon.xml); its trigger group (10503) is hidden by the view on every
// update pass.
#include "compat/resource/Resource.h"
#include "views/Spectrapane/FftControlView.h"
#include "views/Spectrapane/SpectraInvokeView.h"
#include "views/host/LiveMainView.h"
#include "views/host/PluginApp.h"

namespace spectrapane {

using CSpectraMainView = views::LiveMainView<IQwDisplay, CSpectraInvokeView, CFFTControlView>;

views::PluginApp& App()
{
    static auto* app = new views::PluginApp({.name = CSpectraInvokeView::kViewName,
                                             .kind = 1,
                                             .resources = orvix_resource_table(),
                                             .layoutId = 1003,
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
