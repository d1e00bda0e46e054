// Overtonia: the IEC 61000-3-2 harmonic test view plug-in. The export hands the host the descriptor of the
// view its name asks for ("新测试视图", "历史测试视图", "对比测试视图"); the application object holds the
// ribbon layout (resource 6001), the plug-in's icon (resource 6000) and the ribbon's picture.
#include "compat/resource/Resource.h"
#include "views/Overtonia/OvertoniaView.h"
#include "views/kit/harmonic/HarmonicPlugin.h"

namespace overtonia {

namespace {

constexpr unsigned kIconResource = 6000;
constexpr unsigned kRibbonResource = 6001;

views::PluginApp& App()
{
    static views::PluginApp& app = views::MakeTestApp<App>(L"IEC谐波视图", kIconResource, kRibbonResource,
                                                           "skin/toolbar/IEC61000-3-2ToobBar.png",
                                                           orvix_resource_table(), compat::CurrentModule());
    return app;
}

} // namespace

} // namespace overtonia

extern "C" ORVIX_EXPORT int GetInterface(const wchar_t* view, ViewPluginDesc* desc)
{
    return overtonia::FillHarmonicDesc<overtonia::COrvixOvertonia>(overtonia::App(), desc, view);
}
