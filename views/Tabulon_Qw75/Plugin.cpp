// Tabulon_Qw75.so: the export and the two callbacks of the QW750 numeric report view's descriptor. The
// ribbon tab is HTML resource 6001, the numeric report view's own layout (views/kit/report/res/Ribbon.xml).
#include "compat/resource/Resource.h"
#include "views/Tabulon_Qw75/Qw75TabulonView.h"
#include "views/host/PluginApp.h"

namespace {

views::PluginApp& App()
{
    static auto* app = new views::PluginApp(
        views::ReportPluginSpec({.name = L"数值报表",
                                 .kind = 1,
                                 .resources = orvix_resource_table(),
                                 .layoutId = 6001,
                                 .create = views::CreateView<tabulon75::Qw75TabulonView, IAnalysis>,
                                 .toolbar = views::ToolbarOf<App>}),
        compat::CurrentModule());
    return *app;
}

} // namespace

extern "C" ORVIX_EXPORT int GetInterface(const wchar_t*, ViewPluginDesc* desc)
{
    return App().FillDesc(desc);
}
