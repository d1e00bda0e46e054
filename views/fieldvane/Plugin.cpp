// Fieldvane.so: the export and the two callbacks of the portable-inverter view's descriptor. The ribbon tab
// is HTML resource 1002: the tab "便携式逆变器检查" (id 4) with groups 8, 9, 10, 1 and the numeric report's
// 2 to 7.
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
                                                                     .resources = orvix_resource_table(),
                                                                     .layoutId = 1002,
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
