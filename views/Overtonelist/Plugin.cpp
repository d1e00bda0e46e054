// Overtonelist: the harmonic list view plug-in. The export hands the host its descriptor; the application
// object holds the ribbon layout (resource 1001), the view's icon (resource 1002) and the ribbon's picture.
#include "compat/resource/Resource.h"
#include "views/Overtonelist/HarmContainerView.h"
#include "views/host/PluginApp.h"

namespace overtonelist {

namespace {

// The picture as the file holds it, made at the first toolbar call: a missing file gives an empty picture
// and the ribbon still comes up from its layout.
views::PluginApp& App()
{
    static auto* app = new views::PluginApp({.name = L"IEC谐波视图",
                                             .kind = 1,
                                             .iconId = 1002,
                                             .resources = orvix_resource_table(),
                                             .layoutId = 1001,
                                             .picture = "skin/toolbar/QW41QW44Numeric.png",
                                             .pictureTime = views::PictureTime::FirstCall,
                                             .pictureAsFile = true,
                                             .create = views::CreateView<CHarmContainerView, IAnalysis>,
                                             .toolbar = views::ToolbarOf<App>},
                                            compat::CurrentModule());
    return *app;
}

} // namespace

} // namespace overtonelist

extern "C" ORVIX_EXPORT int GetInterface(const wchar_t*, ViewPluginDesc* desc)
{
    return overtonelist::App().FillDesc(desc);
}
