// Tabulon.so: the export and the two callbacks of the numeric report view's descriptor.
#include "app/shell/sdk/IView.h"
#include "base/ProgramFolder.h"
#include "views/kit/report/Ribbon.h"
#include "views/kit/report/TabulonView.h"

#include <QIcon>
#include <QPixmap>

#include <new>

namespace {

IView* CreateTabulonView()
{
    auto* view = new (std::nothrow) tabulon::TabulonView;
    return view ? static_cast<IAnalysis*>(view) : nullptr;
}

int GetTabulonToolbarInfo(ToolbarInfo* info)
{
    if (!info)
        return 1;
    // Made on the first call and kept until the library unloads; a missing picture gives an empty one.
    static const QPixmap* picture = new QPixmap(
        QString::fromStdString(Utility::JoinPath(Utility::GetProgramFolder(), "skin/toolbar/numeric.png")));
    info->image = picture;
    info->ribbon = tabulon::kTabulonRibbon;
    info->init = nullptr;
    return 1;
}

} // namespace

extern "C" ORVIX_EXPORT int GetInterface(const wchar_t*, ViewPluginDesc* desc)
{
    if (!desc)
        return 0;
    static const QIcon* icon = new QIcon(
        QString::fromStdString(Utility::JoinPath(Utility::GetProgramFolder(), "skin/misc/TabulonTip.png")));
    desc->name = L"数值报表";
    desc->icon = icon;
    desc->create = CreateTabulonView;
    desc->toolbar = GetTabulonToolbarInfo;
    desc->kind = 1;
    return 1;
}
