// Tabulon.so: the export and the two callbacks of the numeric report view's descriptor. The ribbon tab is
// HTML resource 4001, the report views' layout (views/kit/report/res/Ribbon.xml): the command ids and groups
// the views dispatch and show by display mode; the icons index the picture strip skin/toolbar/numeric.png
// (0 to 14; the portable-inverter view's own groups use 15 to 20).
#include "compat/resource/Resource.h"
#include "views/kit/report/TabulonView.h"
#include "views/host/PluginApp.h"

namespace {

views::PluginApp& App()
{
    static auto* app = new views::PluginApp(
        views::ReportPluginSpec({.name = L"数值报表",
                                 .kind = 1,
                                 .resources = orvix_resource_table(),
                                 .layoutId = 4001,
                                 .create = views::CreateView<tabulon::TabulonView, IAnalysis>,
                                 .toolbar = views::ToolbarOf<App>}),
        compat::CurrentModule());
    return *app;
}

} // namespace

extern "C" ORVIX_EXPORT int GetInterface(const wchar_t*, ViewPluginDesc* desc)
{
    return App().FillDesc(desc);
}
