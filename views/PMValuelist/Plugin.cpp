// The library's export and the two callbacks of its descriptor.
#include "compat/resource/Resource.h"
#include "views/PMValuelist/MainView.h"
#include "views/host/PluginApp.h"

namespace {

// The view's ribbon tab (res/Ribbon.xml): one tab, two groups of buttons; the icons are the pictures of the
// strip. The icon and the ribbon picture as the files hold them, the picture made at the first toolbar call.
views::PluginApp& App()
{
    static auto* app = new views::PluginApp({.name = L"数值列表视图",
                                             .kind = 2,
                                             .iconFile = "skin/icons/PMValuelist.png",
                                             .resources = orvix_resource_table(),
                                             .layoutId = 6001,
                                             .picture = "skin/toolbar/QW41QW44Numeric.png",
                                             .pictureTime = views::PictureTime::FirstCall,
                                             .pictureAsFile = true,
                                             .create = views::CreateView<pmview::CMainView, IAnalysis>,
                                             .toolbar = views::ToolbarOf<App>},
                                            compat::CurrentModule());
    return *app;
}

} // namespace

extern "C" ORVIX_EXPORT int GetInterface(const wchar_t*, ViewPluginDesc* desc)
{
    return App().FillDesc(desc);
}
