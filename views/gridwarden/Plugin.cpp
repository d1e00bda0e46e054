// Gridwarden: the grid-code test view plug-in. The view string of a device-tree leaf is the test index (0
// active-power accuracy, 1 over-frequency, 2 three-phase asymmetry, 3 characteristic curve); the export
// hands the host that test's create callback and icon, and the application object holds the ribbon layout
// (resource 1900), the ribbon's picture and the four test icons.
#include "views/gridwarden/GridwardenImpl.h"
#include "views/gridwarden/GridTestViewBase.h"

#include "base/ProgramFolder.h"
#include "compat/resource/Resource.h"
#include "views/host/PluginApp.h"

#include <QIcon>

#include <array>
#include <cwchar>
#include <string>

namespace gridwarden {

namespace {

template <int Index> IView* CreateTest()
{
    try {
        return static_cast<IAnalysis*>(new GridwardenImpl(Index));
    } catch (...) {
        return nullptr;
    }
}

views::PluginApp& App();

views::PluginApp& App()
{
    static auto* app = new views::PluginApp({.name = L"VDE_AR_4105测试",
                                             .kind = 1,
                                             .resources = orvix_resource_table(),
                                             .layoutId = 1900,
                                             .picture = "skin/toolbar/toolbar_VDE4105.png",
                                             .create = nullptr,
                                             .toolbar = views::ToolbarOf<App>},
                                            compat::CurrentModule());
    return *app;
}

// The icon of each test from the program folder's skin/misc (a null icon for a missing file), loaded once.
const std::array<QIcon, 4>& TestIcons()
{
    static const std::array<QIcon, 4>* icons = [] {
        const char* files[] = {"PowerAccuracy.ico", "OverFrequency.ico", "3PhasesAsymmetry.ico",
                               "CharacteristicsCurve.ico"};
        auto* loaded = new std::array<QIcon, 4>;
        const std::string folder = Utility::JoinPath(Utility::GetProgramFolder(), "skin/misc/");
        for (size_t k = 0; k < loaded->size(); ++k) {
            const QString path = QString::fromStdString(folder + files[k]);
            QIcon icon(path);
            if (!icon.availableSizes().isEmpty())
                (*loaded)[k] = icon;
        }
        return loaded;
    }();
    return *icons;
}

// The view string read as a decimal number; text that is no number reads as 0.
int TestIndexOf(const wchar_t* view)
{
    if (!view)
        return 0;
    wchar_t* end = nullptr;
    const long value = std::wcstol(view, &end, 10);
    return end == view ? 0 : static_cast<int>(value);
}

} // namespace

} // namespace gridwarden

extern "C" ORVIX_EXPORT int GetInterface(const wchar_t* view, ViewPluginDesc* desc)
{
    using namespace gridwarden;
    if (!desc || !App().FillDesc(desc))
        return 0;
    const int index = TestIndexOf(view);
    IView* (*const creators[])() = {CreateTest<0>, CreateTest<1>, CreateTest<2>, CreateTest<3>};
    const bool known = index >= 0 && index < 4;
    // An index outside 0 to 3 gets neither create callback nor icon: the host opens nothing for it.
    desc->create = known ? creators[index] : nullptr;
    desc->icon = known && !TestIcons()[static_cast<size_t>(index)].isNull()
                     ? &TestIcons()[static_cast<size_t>(index)]
                     : nullptr;
    return 1;
}
