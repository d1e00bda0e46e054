// IECTOTOvertonia: the IEC 61000-3-12 harmonic test view plug-in. The export hands the host the descriptor
// of the view its name asks for ("新测试视图", "历史测试视图", "对比测试视图"); the application object holds
// the ribbon layout (resource 7999), the plug-in's icon (resource 8000) and the ribbon's picture.
#include "compat/resource/Resource.h"
#include "views/host/PluginApp.h"
#include "views/iec61000_3_12/IECOvertonia.h"

namespace iec312 {
namespace {

constexpr unsigned kIconResource = 8000;
constexpr unsigned kRibbonResource = 7999;

views::PluginApp& App();

views::PluginApp& App()
{
    static auto* app = new views::PluginApp({.name = L"IEC61000-3-12谐波测试",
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
} // namespace iec312

extern "C" ORVIX_EXPORT int GetInterface(const wchar_t* view, ViewPluginDesc* desc)
{
    using namespace iec312;
    // Any other name (a trailing blank too) leaves the create function empty.
    return App().FillDesc(desc, view,
                          {{L"新测试视图", views::CreateView<CIECOvertonia, IAnalysis, ViewMode::newTest>},
                           {L"历史测试视图", views::CreateView<CIECOvertonia, IAnalysis, ViewMode::history>},
                           {L"对比测试视图", views::CreateView<CIECOvertonia, IAnalysis, ViewMode::compare>}},
                          nullptr);
}
