// Glimmerpane3_3: the IEC 61000-3-3 flicker test view plug-in. The export hands the host the descriptor of
// the view its name asks for ("历史测试视图" the stored results, any other name a new test); the
// application object holds the ribbon layout (resource 9004), the plug-in's icon (resource 5001) and the
// ribbon's picture. The device reservation map of the flicker views and the views' keys live here, once
// per process.
#include "compat/resource/Resource.h"
#include "views/host/PluginApp.h"
#include "views/iec61000_3_3/FlickerView.h"

#include <atomic>
#include <map>

namespace glimmer33 {

std::map<IDevice*, int64_t>& FlickerDeviceOwners()
{
    static std::map<IDevice*, int64_t> owners;
    return owners;
}

// A key per view, unique in the process: two views made in the same second must not share one.
int64_t NextCreationKey()
{
    static std::atomic<int64_t> next{1};
    return next++;
}

namespace {

constexpr unsigned kIconResource = 5001;
constexpr unsigned kRibbonResource = 9004;

views::PluginApp& App();

views::PluginApp& App()
{
    static auto* app = new views::PluginApp({.name = L"IEC61000-3-3",
                                             .kind = 1,
                                             .iconId = kIconResource,
                                             .resources = orvix_resource_table(),
                                             .layoutId = kRibbonResource,
                                             .picture = "skin/toolbar/toolbar_IEC61000-3-3.png",
                                             .pictureTime = views::PictureTime::FirstCall,
                                             .create = nullptr,
                                             .toolbar = views::ToolbarOf<App>},
                                            compat::CurrentModule());
    return *app;
}

} // namespace

} // namespace glimmer33

extern "C" ORVIX_EXPORT int GetInterface(const wchar_t* view, ViewPluginDesc* desc)
{
    using namespace glimmer33;
    return App().FillDesc(
        desc, view, {{L"历史测试视图", views::CreateView<COrvixFlickerView, IAnalysis, ViewMode::history>}},
        views::CreateView<COrvixFlickerView, IAnalysis, ViewMode::newTest>);
}
