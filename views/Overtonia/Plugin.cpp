// Overtonia: the IEC 61000-3-2 harmonic test view plug-in. The export hands the host the descriptor of the
// view its name asks for ("新测试视图", "历史测试视图", "对比测试视图"); the application object holds the
// ribbon layout (resource 6001), the plug-in's icon (resource 6000) and the ribbon's picture.
#include "compat/resource/Resource.h"
#include "views/Overtonia/OvertoniaView.h"
#include "views/host/PluginApp.h"

namespace overtonia {

namespace {

constexpr unsigned kIconResource = 6000;
constexpr unsigned kRibbonResource = 6001;

views::PluginApp& App();

views::PluginApp& App()
{
    static auto* app = new views::PluginApp({.name = L"IEC谐波视图",
                                             .kind = 1,
                                             .iconId = kIconResource,
                                             .resources = orvix_resource_table(),
                                             .layoutId = kRibbonResource,
                                             .picture = "skin/toolbar/IEC61000-3-2ToobBar.png",
                                             .pictureTime = views::PictureTime::FirstCall,
                                             .create = nullptr,
                                             .toolbar = views::ToolbarOf<App>},
                                            compat::CurrentModule());
    return *app;
}

} // namespace

} // namespace overtonia

extern "C" ORVIX_EXPORT int GetInterface(const wchar_t* view, ViewPluginDesc* desc)
{
    using namespace overtonia;
    // Any other name leaves the create function empty: nothing is registered for it.
    return App().FillDesc(
        desc, view,
        {{L"新测试视图", views::CreateView<COrvixOvertonia, IAnalysis, ViewMode::newTest>},
         {L"历史测试视图", views::CreateView<COrvixOvertonia, IAnalysis, ViewMode::history>},
         {L"对比测试视图", views::CreateView<COrvixOvertonia, IAnalysis, ViewMode::compare>}},
        nullptr);
}
