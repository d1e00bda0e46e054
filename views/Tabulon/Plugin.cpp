// Tabulon.so: the export and the two callbacks of the numeric report view's descriptor.
#include "compat/resource/Resource.h"
#include "views/kit/report/Ribbon.h"
#include "views/kit/report/TabulonView.h"
#include "views/host/PluginApp.h"

namespace {

views::PluginApp& App()
{
    static auto* app = new views::PluginApp(
        views::ReportPluginSpec({.name = L"数值报表",
                                 .kind = 1,
                                 .ribbon = tabulon::kTabulonRibbon,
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
