// Liftgauge: the lift energy-efficiency view plug-in. The export hands the host the view's descriptor; the
// application object holds the ribbon layout (resource 10001), the plug-in's icon (resource 10000) and the
// ribbon's picture strip.
#include "compat/resource/Resource.h"
#include "views/host/PluginApp.h"
#include "views/liftgauge/LiftEnergyView.h"

namespace liftgauge {
namespace {

constexpr unsigned kIconResource = 10000;
constexpr unsigned kRibbonResource = 10001;

IView* CreateLiftView()
{
    try {
        return static_cast<IAnalysis*>(new CLiftEnergyView);
    } catch (...) {
        return nullptr;
    }
}

views::PluginApp& App();

views::PluginApp& App()
{
    static auto* app = new views::PluginApp({.name = CLiftEnergyView::kName,
                                             .kind = 1,
                                             .iconId = kIconResource,
                                             .resources = orvix_resource_table(),
                                             .layoutId = kRibbonResource,
                                             .picture = "skin/toolbar/Liftgauge.png",
                                             .pictureTime = views::PictureTime::FirstCall,
                                             .create = CreateLiftView,
                                             .toolbar = views::ToolbarOf<App>},
                                            compat::CurrentModule());
    return *app;
}

} // namespace
} // namespace liftgauge

extern "C" ORVIX_EXPORT int GetInterface(const wchar_t*, ViewPluginDesc* desc)
{
    return liftgauge::App().FillDesc(desc);
}
