// IECTOTOvertonia: the IEC 61000-3-12 harmonic test view plug-in. The export hands the host the descriptor
// of the view its name asks for ("新测试视图", "历史测试视图", "对比测试视图"); the application object holds
// the ribbon layout (resource 7999), the plug-in's icon (resource 8000) and the ribbon's picture.
#include "compat/resource/Resource.h"
#include "views/iec61000_3_12/IECOvertonia.h"
#include "views/kit/harmonic/HarmonicPlugin.h"

namespace iec312 {

namespace {

constexpr unsigned kIconResource = 8000;
constexpr unsigned kRibbonResource = 7999;

views::PluginApp& App()
{
    static views::PluginApp& app = views::MakeTestApp<App>(
        L"IEC61000-3-12谐波测试", kIconResource, kRibbonResource, "skin/toolbar/IEC61000-3-2ToobBar.png",
        orvix_resource_table(), compat::CurrentModule());
    return app;
}

} // namespace

} // namespace iec312

extern "C" ORVIX_EXPORT int GetInterface(const wchar_t* view, ViewPluginDesc* desc)
{
    return overtonia::FillHarmonicDesc<iec312::CIECOvertonia>(iec312::App(), desc, view);
}
