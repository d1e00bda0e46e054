// Gaugepane: the standby-power view plug-in (IEC 62301), and its appliance-efficiency variant. One library
// serves both view strings; the mode chosen at creation changes only names and texts.
#include "compat/resource/Resource.h"
#include "views/gaugepane/GaugepaneView.h"
#include "views/host/PluginApp.h"

#include <cwchar>

namespace gaugepane {

namespace {

IView* CreateGaugepaneView(int mode)
{
    try {
        return static_cast<IAnalysis*>(new CQwGaugepane(mode));
    } catch (...) {
        return nullptr;
    }
}

IView* CreateStandbyPowerView()
{
    return CreateGaugepaneView(0);
}
IView* CreateApplianceEfficiencyView()
{
    return CreateGaugepaneView(1);
}

views::PluginApp& App();

views::PluginApp& App()
{
    static auto* app = new views::PluginApp({.name = L"IEC62301待机功耗测量",
                                             .kind = 3,
                                             .resources = orvix_resource_table(),
                                             .layoutId = 5001,
                                             .picture = "skin/toolbar/IEC62301.png",
                                             .pictureTime = views::PictureTime::FirstCall,
                                             .create = CreateStandbyPowerView,
                                             .toolbar = views::ToolbarOf<App>},
                                            compat::CurrentModule());
    return *app;
}

} // namespace

} // namespace gaugepane

// Fills the descriptor for "待机功耗测试视图" or "电器能效视图"; for another view string the name and the
// create function stay as the host left them (the rest is written, and the answer is 1 all the same).
extern "C" ORVIX_EXPORT int GetInterface(const wchar_t* view, ViewPluginDesc* desc)
{
    if (!desc)
        return 0;
    const ViewPluginDesc given = *desc;
    gaugepane::App().FillDesc(desc);
    desc->name = given.name;
    desc->create = given.create;
    if (view && std::wcscmp(view, L"待机功耗测试视图") == 0) {
        desc->name = L"IEC62301待机功耗测量";
        desc->create = gaugepane::CreateStandbyPowerView;
    } else if (view && std::wcscmp(view, L"电器能效视图") == 0) {
        desc->name = L"电器能效测量";
        desc->create = gaugepane::CreateApplianceEfficiencyView;
    }
    return 1;
}
