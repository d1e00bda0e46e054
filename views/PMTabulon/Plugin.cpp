// PMTabulon.so: the export and the two callbacks of the power-meter numeric report's descriptor.
#include "compat/resource/Resource.h"
#include "views/PMTabulon/PMTabulonView.h"
#include "views/host/PluginApp.h"

namespace {

// The ribbon tab; the icons index the picture strip skin/toolbar/numeric.png.
views::PluginApp& App()
{
    static auto* app = new views::PluginApp(
        views::ReportPluginSpec({.name = L"数值报表",
                                 .kind = 2,
                                 .resources = orvix_resource_table(),
                                 .layoutId = 5001,
                                 .create = views::CreateView<pmtabulon::PMTabulonView, IAnalysis>,
                                 .toolbar = views::ToolbarOf<App>}),
        compat::CurrentModule());
    return *app;
}

} // namespace

extern "C" ORVIX_EXPORT int GetInterface(const wchar_t*, ViewPluginDesc* desc)
{
    return App().FillDesc(desc);
}
