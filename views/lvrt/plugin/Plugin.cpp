// Sagrider: the ride-through test view plug-in of the QW750 series. The leaf "空载视图" opens the no-load
// test, any other leaf the load test; each view object is a window that hosts its test view, made at the
// window's first non-empty size with the device information and device known then.
#include "views/lvrt/plugin/SagriderImpl.h"

#include "compat/resource/Resource.h"
#include "views/host/PluginApp.h"

#include <cwchar>

namespace lvrt {

namespace {

IView* CreateNoLoad()
{
    return views::CreateView<SagriderImpl<0>, IAnalysis>();
}

IView* CreateLoad()
{
    return views::CreateView<SagriderImpl<1>, IAnalysis>();
}

// The view's ribbon tab (res/Ribbon.xml). Two groups carry the id 10106 ("区间测量" and "调整查找结果"); the
// host's ribbon gathers the controls of both under the first one.
views::PluginApp& App()
{
    static auto* app = new views::PluginApp({.name = L"低电压穿越测试",
                                             .kind = 8,
                                             .resources = orvix_resource_table(),
                                             .layoutId = 1900,
                                             .picture = "skin/toolbar/toolbar_LVRT.png",
                                             .create = CreateLoad,
                                             .toolbar = views::ToolbarOf<App>},
                                            compat::CurrentModule());
    return *app;
}

} // namespace

} // namespace lvrt

extern "C" ORVIX_EXPORT int GetInterface(const wchar_t* view, ViewPluginDesc* desc)
{
    if (!lvrt::App().FillDesc(desc))
        return 0;
    // The exact name "空载视图" opens the no-load test; every other leaf the load test.
    if (view && std::wcscmp(view, L"空载视图") == 0)
        desc->create = lvrt::CreateNoLoad;
    return 1;
}
