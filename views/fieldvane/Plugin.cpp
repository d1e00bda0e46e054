// Fieldvane.so: the export and the two callbacks of the portable-inverter view's descriptor.
#include "app/shell/sdk/IView.h"
#include "base/ProgramFolder.h"
#include "views/kit/report/TabulonView.h"
#include "views/fieldvane/FieldvaneView.h"

#include <QIcon>
#include <QPixmap>

#include <new>

namespace {

IView* CreateFieldvaneView()
{
    auto* view = new (std::nothrow) tabulon::TabulonView(fieldvane::MakeFieldvaneProfile());
    return view ? static_cast<IAnalysis*>(view) : nullptr;
}

int GetFieldvaneToolbarInfo(ToolbarInfo* info)
{
    if (!info)
        return 1;
    // Made on the first call and kept until the library unloads; a missing picture gives an empty one.
    static const QPixmap* picture = new QPixmap(
        QString::fromStdString(Utility::JoinPath(Utility::GetProgramFolder(), "skin/toolbar/numeric.png")));
    info->image = picture;
    info->ribbon = fieldvane::FieldvaneRibbon();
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
    desc->name = L"便携式逆变器检测";
    desc->icon = icon;
    desc->create = CreateFieldvaneView;
    desc->toolbar = GetFieldvaneToolbarInfo;
    desc->hook = nullptr;
    desc->kind = 1;
    return 1;
}
