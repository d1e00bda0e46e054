#pragma once

// The plug-in frame every view plug-in shares: its application object (icon, ribbon layout and
// ribbon picture), the filling of the descriptor that the export GetInterface hands the host, and the
// toolbar callback's record. A plug-in declares its spec and application object in one App():
//     views::PluginApp& App()
//     {
//         static auto* app = new views::PluginApp({.name = ..., .layoutId = ..., ...,
//                                                  .toolbar = views::ToolbarOf<App>},
//                                                 compat::CurrentModule());
//         return *app;
//     }
// and its export reads
//     extern "C" ORVIX_EXPORT int GetInterface(const wchar_t*, ViewPluginDesc* desc)
//     {
//         return App().FillDesc(desc);
//     }
// App() makes the application object on first use (so it exists before the host's first call and lives,
// with the pictures it owns, until the process ends: the library is never unmapped).
// Resources are the plug-in's own (compat/resource), found by its module instance; there is no module
// state to switch. User-interface thread only.

#include "app/shell/sdk/IToolbar.h"
#include "app/shell/sdk/IView.h"
#include "compat/resource/Resource.h"

#include <QIcon>
#include <QPixmap>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

class QAction;
class QComboBox;

namespace views {

// When the ribbon picture is made.
enum class PictureTime {
    AtLoad,    // when the application object is made
    FirstCall, // at the first toolbar call, then kept
    EveryCall, // again at every toolbar call (the pointer handed out stays the same)
};

struct PluginSpec {
    const wchar_t* name = nullptr; // display name (static UTF-16 text of the plug-in)
    std::intptr_t kind = 0;        // kept by the host with the view entry
    unsigned iconId = 0;           // icon resource of the plug-in
    const char* iconFile =
        nullptr; // or the icon as a file below the program folder, in place of the resource
    // The plug-in's own resource table (orvix_resource_table() in the plug-in), where its icon and layout
    // resources are; null: the table the module exports.
    const OrvixResourceTable* resources = nullptr;
    unsigned layoutId = 0;          // ribbon layout: HTML resource of the plug-in (UTF-16 XML)
    bool layoutAtFirstCall = false; // read at the first toolbar call instead of when the object is made
    const char* picture = nullptr;  // ribbon picture, a PNG file below the program folder
    PictureTime pictureTime = PictureTime::AtLoad;
    // The picture as the file holds it (what it leaves transparent stays so), handed out even when the file
    // is missing (an empty picture), in place of the picture over opaque black.
    bool pictureAsFile = false;
    void (*ribbonInit)(IToolbarInitParam* param) = nullptr; // null: the record's word stays as given
    IView* (*create)() = nullptr;                           // the descriptor's create callback
    ToolbarProvider toolbar = nullptr; // the descriptor's toolbar callback (calls FillToolbarInfo)
};

// The numeric report views' spec: spec with their icon skin/misc/TabulonTip.png and their ribbon picture
// skin/toolbar/numeric.png, both as the files hold them, the picture made at the first toolbar call.
PluginSpec ReportPluginSpec(PluginSpec spec);

// A view of a plug-in whose view name picks the view: the name, and the create callback of that view.
struct NamedView {
    const wchar_t* name;
    IView* (*create)();
};

class PluginApp {
public:
    // The plug-in's initialisation: loads the icon, and the layout and picture unless the spec defers
    // them. module is the plug-in's module instance (compat::CurrentModule() in the plug-in).
    PluginApp(const PluginSpec& spec, void* module);
    PluginApp(const PluginApp&) = delete;
    PluginApp& operator=(const PluginApp&) = delete;

    // GetInterface's work: 0 for a null descriptor; otherwise writes name, icon, both callbacks and kind
    // (the tool entry stays as the host zeroed it) and returns 1. The view name is not looked at.
    int FillDesc(ViewPluginDesc* desc) const;
    // The same for a plug-in whose view name picks the view: the create callback is that of the entry whose
    // name equals view exactly (a null view is the empty name), else otherwise (null: the host registers
    // nothing for that name).
    int FillDesc(ViewPluginDesc* desc, const wchar_t* view, std::initializer_list<NamedView> views,
                 IView* (*otherwise)()) const;
    // The toolbar callback's work: 0 (nothing filled) for a null record; otherwise the picture (null when
    // the file is missing, but with pictureAsFile), the layout text and, when the spec has one, the ribbon
    // init callback; 1.
    int FillToolbarInfo(ToolbarInfo* info);

    const PluginSpec& Spec() const { return m_spec; }
    const QIcon& Icon() const { return m_icon; }
    const std::wstring& Layout() const { return m_layout; }

private:
    bool FindResource(uint32_t type, unsigned id, compat::ResourceData& out) const;
    void LoadLayout();
    void MakePicture();

    PluginSpec m_spec;
    void* m_module;
    QIcon m_icon;
    std::wstring m_layout;
    bool m_layoutRead = false;
    std::optional<QPixmap> m_picture; // made (possibly null when the file is missing)
};

// The ribbon picture: the PNG at path drawn over opaque black (what it leaves transparent shows black);
// a null picture when the file is missing or unreadable.
// A ribbon init callback's work for the colour galleries: every gallery of the provider's tab whose layout
// id is listed gets the theme and standard colours. Answers how many it filled.
int FillColorGalleries(IToolbarInitParam* param, std::initializer_list<int> layoutIds);
// The combo box of a ribbon control (the action IToolbarCallback::FindControl gives), or null for another
// control or none.
QComboBox* RibbonComboBox(QAction* control);
// A live view's 开始 (7001) enabled while the view is stopped, its 停止 (7002) while it runs: whether update
// was one of the two.
bool UpdateStartStop(shell::CommandUpdate& update, bool running);

QPixmap LoadRibbonPicture(const std::string& path);

// A toolbar callback that hands the record to the application object App() returns: the plug-in's
// spec names views::ToolbarOf<App> (App is only called at the host's toolbar call, after it exists).
template <PluginApp& (*App)()> int ToolbarOf(ToolbarInfo* info)
{
    return App().FillToolbarInfo(info);
}

// The application object of a compliance-test view plug-in (main views, kind 1, whose ribbon picture is
// made at the first toolbar call), made at the first call of App from the plug-in's name, its icon and
// ribbon layout resources in its own resource table (orvix_resource_table() in the plug-in) and its ribbon
// picture; module is compat::CurrentModule() in the plug-in. It lives as long as the process.
template <PluginApp& (*App)()>
PluginApp& MakeTestApp(const wchar_t* name, unsigned iconId, unsigned layoutId, const char* picture,
                       const OrvixResourceTable* resources, void* module)
{
    return *new PluginApp({.name = name,
                           .kind = 1,
                           .iconId = iconId,
                           .resources = resources,
                           .layoutId = layoutId,
                           .picture = picture,
                           .pictureTime = PictureTime::FirstCall,
                           .create = nullptr,
                           .toolbar = ToolbarOf<App>},
                          module);
}

// A create callback's work: the view object make() allocates, or null when it cannot be made; Part is the
// interface the host receives (IView for a front view, IAnalysis for a main view).
template <class Part, class Make> IView* MakeView(Make make)
{
    try {
        return static_cast<Part*>(make());
    } catch (...) {
        return nullptr;
    }
}

// The create callback of a view made from the constructor arguments args (none: the default constructor).
template <class View, class Part, auto... args> IView* CreateView()
{
    return MakeView<Part>([] { return new View(args...); });
}

} // namespace views
