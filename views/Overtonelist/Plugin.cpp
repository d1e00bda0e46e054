// Overtonelist: the harmonic list view plug-in. The export hands the host its descriptor; the application
// object holds the ribbon layout (resource 1001), the view's icon (resource 1002) and the ribbon's picture.
#include "app/shell/sdk/IView.h"
#include "base/FileHelpers.h"
#include "base/ProgramFolder.h"
#include "compat/resource/Resource.h"
#include "views/Overtonelist/HarmContainerView.h"

#include <QIcon>
#include <QPixmap>

#include <new>
#include <string>

namespace overtonelist {

namespace {

constexpr unsigned kRibbonResource = 1001;
constexpr unsigned kIconResource = 1002;

// The library's resources, made once and kept as long as the library. The ribbon text is read when the
// library loads; the icon and the picture are pixmaps, which need the program's application object, so they
// are made on the first call that hands them out.
class COvertonelistApp {
public:
    COvertonelistApp() { GetHtmlResource(compat::CurrentModule(), kRibbonResource, m_ribbon); }

    const std::wstring& Ribbon() const { return m_ribbon; }
    const QIcon* Icon()
    {
        if (!m_icon) {
            QPixmap pixmap;
            compat::ResourceData data;
            if (compat::FindModuleResource(compat::CurrentModule(), compat::kResourceIcon, kIconResource,
                                           data))
                pixmap.loadFromData(data.data, static_cast<unsigned>(data.size));
            m_icon = new QIcon(pixmap);
        }
        return m_icon;
    }
    const QPixmap* Picture()
    {
        // A missing file gives an empty picture; the ribbon still comes up from its layout.
        if (!m_picture)
            m_picture = new QPixmap(QString::fromStdString(
                Utility::JoinPath(Utility::GetProgramFolder(), "skin/toolbar/QW41QW44Numeric.png")));
        return m_picture;
    }

private:
    std::wstring m_ribbon;
    // Never freed: the library's lifetime.
    QIcon* m_icon = nullptr;
    QPixmap* m_picture = nullptr;
};

COvertonelistApp theApp;

IView* CreateOvertonelistView()
{
    auto* view = new (std::nothrow) CHarmContainerView;
    return view ? static_cast<IAnalysis*>(view) : nullptr;
}

int GetOvertonelistToolbarInfo(ToolbarInfo* info)
{
    if (!info)
        return 0;
    info->image = theApp.Picture();
    info->ribbon = theApp.Ribbon().c_str();
    return 1;
}

} // namespace

} // namespace overtonelist

extern "C" ORVIX_EXPORT int GetInterface(const wchar_t*, ViewPluginDesc* desc)
{
    if (!desc)
        return 0;
    desc->name = L"IEC谐波视图";
    desc->icon = overtonelist::theApp.Icon();
    desc->create = overtonelist::CreateOvertonelistView;
    desc->toolbar = overtonelist::GetOvertonelistToolbarInfo;
    desc->kind = 1;
    return 1;
}
