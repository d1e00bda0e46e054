// Fieldvane.so: the export and the two callbacks of the portable-inverter view's descriptor.
#include "compat/resource/Resource.h"
#include "views/kit/report/TabulonView.h"
#include "views/fieldvane/FieldvaneView.h"
#include "views/host/PluginApp.h"

namespace {

IView* CreateFieldvaneView()
{
    return views::MakeView<IAnalysis>(
        [] { return new tabulon::TabulonView(fieldvane::MakeFieldvaneProfile()); });
}

views::PluginApp& App()
{
    static auto* app = new views::PluginApp(views::ReportPluginSpec({.name = L"便携式逆变器检测",
                                                                     .kind = 1,
                                                                     .ribbon = fieldvane::FieldvaneRibbon(),
                                                                     .create = CreateFieldvaneView,
                                                                     .toolbar = views::ToolbarOf<App>}),
                                            compat::CurrentModule());
    return *app;
}

} // namespace

extern "C" ORVIX_EXPORT int GetInterface(const wchar_t*, ViewPluginDesc* desc)
{
    return App().FillDesc(desc);
}
